#include "TestSupport.h"

#include "export/ExportFormats.h"
#include "model/Text.h"
#include "xanim/AnimPose.h"
#include "xanim/XAnim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

using namespace corvane;
namespace fs = std::filesystem;

namespace {

std::string AnimPath(const std::string& name) {
    return test::RealData("cod4-anim/xanim/" + name);
}

#define REQUIRE_ANIMATIONS()                                                                                 \
    if (!fs::exists(test::RealData("cod4-anim/xanim")))                                                      \
    GTEST_SKIP() << "no real data at " << test::RealData("cod4-anim/xanim")

// One frame of a part in an XANIM_EXPORT text: its world position and axes (rows).
struct SourcePose {
    double offset[3];
    double axes[3][3];
};

// The frames of an XANIM_EXPORT text, by part name (lower case).
std::vector<std::map<std::string, SourcePose>> ReadSource(const std::string& path) {
    std::ifstream in(path);
    std::map<int, std::string> names;
    std::vector<std::map<std::string, SourcePose>> frames;
    SourcePose* pose = nullptr;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "NOTETRACKS") break;
        if (word == "FRAME") {
            frames.emplace_back();
        } else if (word == "PART") {
            int index;
            words >> index;
            std::string name;
            if (words >> std::ws && std::getline(words, name) && !name.empty()) {
                names[index] = AsciiLowercase(name.substr(1, name.size() - 2));
            } else if (!frames.empty()) {
                pose = &frames.back()[names[index]];
            }
        } else if (pose && word == "OFFSET") {
            words >> pose->offset[0] >> pose->offset[1] >> pose->offset[2];
        } else if (pose && (word == "X" || word == "Y" || word == "Z")) {
            double* axis = pose->axes[word[0] - 'X'];
            words >> axis[0] >> axis[1] >> axis[2];
        }
    }
    return frames;
}

} // namespace

namespace {

// How an animation played on a model matches the animators' source of it: the worst position
// and axis differences, at the frames where every track that places the part holds a key (the
// compiler keeps a key only where blending its neighbours would stray), and at the others.
struct Match {
    int compared = 0;
    int within = 0;     // within 0.01 inch and 0.001 of an axis
    int withinAxes = 0; // axes within 0.001
    double keyedOffset = 0, keyedAxis = 0, blendedOffset = 0, blendedAxis = 0;
    std::string worstPart;
};

bool KeyedAt(const XAnimPart& part, int frame) {
    const auto keyed = [frame](const std::vector<uint16_t>& frames) {
        return frames.size() <= 1 || std::binary_search(frames.begin(), frames.end(), frame);
    };
    return keyed(part.rotations.frames) && keyed(part.translations.frames);
}

// The pose relative to the origin's.
SourcePose InOrigin(const SourcePose& pose, const SourcePose& origin) {
    SourcePose out{};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            out.offset[r] += (pose.offset[c] - origin.offset[c]) * origin.axes[r][c];
            for (int k = 0; k < 3; ++k)
                out.axes[r][c] += pose.axes[r][k] * origin.axes[c][k];
        }
    }
    return out;
}

SourcePose AsSource(const BonePose& pose) {
    SourcePose out{};
    for (int a = 0; a < 3; ++a) {
        out.offset[a] = pose.position[a];
        std::array<double, 3> unit{};
        unit[a] = 1;
        const auto axis = Rotate(pose.rotation, unit);
        for (int c = 0; c < 3; ++c)
            out.axes[a][c] = axis[c];
    }
    return out;
}

Match PlayAgainstSource(const std::string& anim, const std::string& source, const std::string& model,
                        const std::vector<Attachment>& attachments, const std::set<std::string>& skipped) {
    auto decoded = ReadXAnim(AnimPath(anim));
    EXPECT_TRUE(decoded) << decoded.error();
    ExportOptions options;
    options.attachments = attachments;
    SkeletonSources sources;
    auto loaded =
        LoadJoinedSkeleton(fs::path(model).parent_path(), fs::path(model).filename(), options, &sources);
    EXPECT_TRUE(loaded) << loaded.error();
    Match match;
    if (!decoded || !loaded) return match;
    const XmodelSkeleton& skeleton = (*loaded)->skeleton;
    AnimOnSkeleton played(*decoded, skeleton, sources);
    const auto frames = ReadSource(test::RealData("xanim_export/" + source));
    EXPECT_EQ(frames.size(), static_cast<size_t>(decoded->keyCount())) << anim;
    std::vector<BonePose> bones;
    BonePose origin;
    for (int f = 0; f < decoded->keyCount() && f < static_cast<int>(frames.size()); ++f) {
        played.Pose(f, bones, &origin);
        const bool delta = decoded->delta();
        for (size_t i = 0; i < skeleton.bones.size(); ++i) {
            const std::string name = AsciiLowercase(skeleton.bones[i].name);
            auto it = frames[f].find(name);
            if (it == frames[f].end() || played.partOfBone()[i] < 0 || skipped.count(name)) continue;
            SourcePose want = it->second, got = AsSource(bones[i]);
            if (delta) {
                want = InOrigin(want, frames[f].at("tag_origin"));
                got = InOrigin(got, AsSource(origin));
            }
            bool keyed = !delta || KeyedAt(decoded->root, f);
            for (int b = static_cast<int>(i); b >= 0; b = played.animParent()[b])
                keyed = keyed && KeyedAt(decoded->parts[played.partOfBone()[b]], f);
            double offset = 0, axis = 0;
            for (int r = 0; r < 3; ++r) {
                offset = std::max(offset, std::abs(want.offset[r] - got.offset[r]));
                for (int c = 0; c < 3; ++c)
                    axis = std::max(axis, std::abs(want.axes[r][c] - got.axes[r][c]));
            }
            double& worstOffset = keyed ? match.keyedOffset : match.blendedOffset;
            double& worstAxis = keyed ? match.keyedAxis : match.blendedAxis;
            if (keyed && (offset > worstOffset || axis > worstAxis))
                match.worstPart = name + " at frame " + std::to_string(f);
            worstOffset = std::max(worstOffset, offset);
            worstAxis = std::max(worstAxis, axis);
            ++match.compared;
            if (offset <= 0.01 && axis <= 0.001) ++match.within;
            if (axis <= 0.001) ++match.withinAxes;
        }
    }
    return match;
}

} // namespace

// Every compiled animation of the release is read to its last byte; its header, parts and
// notes are as the files hold them.
TEST(XAnim, ReadsEveryRealAnimationToItsLastByte) {
    REQUIRE_ANIMATIONS();
    int read = 0;
    for (const auto& entry : fs::directory_iterator(test::RealData("cod4-anim/xanim"))) {
        auto anim = ReadXAnim(entry.path());
        EXPECT_TRUE(anim) << anim.error();
        read += anim ? 1 : 0;
    }
    EXPECT_EQ(read, 49);

    struct Header {
        const char* name;
        int frames, parts, flags, kind, rate, notes;
        const char* firstNote;
        int firstNoteFrame;
    } headers[] = {
        {"run_death_roll", 79, 120, XAnim::kDelta, 2, 30, 4, "footstep_right_small", 3},
        {"viewmodel_m16_reload", 61, 76, 0, 1, 30, 2, "weap_m16_clipout_plr", 12},
        {"viewmodel_m16_ads_up", 12, 1, 0, 1, 30, 0, "", 0},
        {"viewmodel_colt45_ads_up", 8, 1, 0, 1, 24, 0, "", 0},
        {"german_shepherd_eating_loop", 31, 54, XAnim::kLooping | XAnim::kDelta, 2, 30, 0, "", 0},
        {"cqb_stand_aim2", 1, 120, 0, 6, 30, 0, "", 0},
        {"jeepride_lguy_approach", 750, 117, XAnim::kDelta, 2, 30, 28, "kick", 338},
        {"standmg42gun_aim_foward", 2, 8, XAnim::kDelta, 2, 30, 0, "", 0},
        // 256 frames: its keys' frames, 0 to 255, are still one byte each.
        {"cs_bh_4_drop", 256, 102, XAnim::kDelta, 2, 30, 1, "start", 125},
    };
    for (const Header& h : headers) {
        auto anim = ReadXAnim(AnimPath(h.name));
        ASSERT_TRUE(anim) << anim.error();
        EXPECT_EQ(anim->frameCount, h.frames) << h.name;
        EXPECT_EQ(anim->parts.size(), static_cast<size_t>(h.parts)) << h.name;
        EXPECT_EQ(anim->flags, h.flags) << h.name;
        EXPECT_EQ(anim->kind, h.kind) << h.name;
        EXPECT_EQ(anim->frameRate, h.rate) << h.name;
        EXPECT_EQ(anim->notes.size(), static_cast<size_t>(h.notes)) << h.name;
        if (h.notes) {
            EXPECT_EQ(anim->notes[0].name, h.firstNote) << h.name;
            EXPECT_EQ(anim->notes[0].frame, h.firstNoteFrame) << h.name;
        }
    }
    auto death = ReadXAnim(AnimPath("run_death_roll"));
    ASSERT_TRUE(death);
    EXPECT_EQ(death->parts[0].name, "j_mainroot");
    EXPECT_EQ(death->root.translations.keys.size(), 65u); // the body's slide along the ground
    EXPECT_TRUE(death->root.rotations.keys.empty());
    auto drop = ReadXAnim(AnimPath("cs_bh_4_drop"));
    ASSERT_TRUE(drop) << drop.error();
    const std::vector<uint16_t>& turns = drop->root.rotations.frames;
    ASSERT_EQ(turns.size(), 81u);
    EXPECT_EQ(std::vector<uint16_t>(turns.begin(), turns.begin() + 3), (std::vector<uint16_t>{0, 78, 80}));
    EXPECT_EQ(turns.back(), 255);
}

// The other generations' animations: CoD:UO's and CoD2's (version 14: no kind byte, whole
// translations) and Black Ops' (version 19, laid out as 17), read to their last byte. Their
// parts name the bones of the models they play on: all of the UO gun's but the root its arms
// hang from, all of the CoD2 gun's, and the quad zombie's but its root, aim tag and tongue.
TEST(XAnim, ReadsTheOtherGenerationsToTheirLastByte) {
    if (!fs::exists(test::RealData("bo1/xanim"))) GTEST_SKIP() << "no real data";
    struct Folder {
        const char* folder;
        int files, version;
    } folders[] = {{"uo/xanim", 5, 14}, {"cod2/xanim", 4, 14}, {"bo1/xanim", 4, 19}};
    for (const Folder& f : folders) {
        int read = 0;
        for (const auto& entry : fs::directory_iterator(test::RealData(f.folder))) {
            auto anim = ReadXAnim(entry.path());
            EXPECT_TRUE(anim) << anim.error();
            if (!anim) continue;
            ++read;
            EXPECT_EQ(anim->version, f.version) << entry.path();
        }
        EXPECT_EQ(read, f.files) << f.folder;
    }

    struct Case {
        const char* anim;
        int frames, parts, flags, kind, notes;
        const char* firstPart;
        const char* model; // the descriptor it plays on
        size_t missing;    // its parts that the model lacks
    } cases[] = {
        {"uo/xanim/viewmodel_30cal_z_reload", 64, 68, 0, 0, 0, "tag_torso", "uo/xmodel/viewmodel_30cal", 42},
        {"cod2/xanim/viewmodel_sw357_reload", 71, 64, 0, 0, 0, "j_shoulder_le", "cod2/xmodel/viewmodel_sw357",
         51},
        {"bo1/xanim/ai_zombie_quad_attack", 37, 95, XAnim::kDelta, 2, 1, "j_mainroot",
         "bo1/xmodel/c_zom_quad_body", 21},
        {"bo1/xanim/ai_zombie_jap_walk_v1", 77, 111, XAnim::kLooping | XAnim::kDelta, 2, 14,
         "j_shoulderraise_ri", "bo1/xmodel/c_zom_quad_body", 37},
    };
    for (const Case& c : cases) {
        auto anim = ReadXAnim(test::RealData(c.anim));
        ASSERT_TRUE(anim) << anim.error();
        EXPECT_EQ(anim->frameCount, c.frames) << c.anim;
        EXPECT_EQ(anim->parts.size(), static_cast<size_t>(c.parts)) << c.anim;
        EXPECT_EQ(anim->flags, c.flags) << c.anim;
        EXPECT_EQ(anim->kind, c.kind) << c.anim;
        EXPECT_EQ(anim->frameRate, 30) << c.anim;
        EXPECT_EQ(anim->notes.size(), static_cast<size_t>(c.notes)) << c.anim;
        EXPECT_EQ(anim->parts[0].name, c.firstPart) << c.anim;
        const std::string model = test::RealData(c.model);
        auto loaded = LoadJoinedSkeleton(fs::path(model).parent_path(), fs::path(model).filename(), {});
        ASSERT_TRUE(loaded) << loaded.error();
        AnimOnSkeleton played(*anim, (*loaded)->skeleton);
        EXPECT_EQ(played.missingParts().size(), c.missing) << c.anim;
    }

    // Version 14 translations are whole floats; the second bit field turns a part about Z.
    auto ads = ReadXAnim(test::RealData("uo/xanim/viewmodel_30cal_z_ADS_up"));
    ASSERT_TRUE(ads) << ads.error();
    const XAnimTranslations& torso = ads->parts[0].translations;
    EXPECT_EQ(torso.frames, (std::vector<uint16_t>{0, 1, 5}));
    ASSERT_EQ(torso.keys.size(), 3u);
    EXPECT_EQ(torso.keys[2],
              (std::array<float, 3>{12.513615608215332f, 4.772500991821289f, -0.7572889924049377f}));
    auto deploy = ReadXAnim(test::RealData("uo/xanim/viewmodel_30cal_deployable_deploy"));
    ASSERT_TRUE(deploy) << deploy.error();
    const XAnimPart& forearm = deploy->parts[6];
    EXPECT_EQ(forearm.name, "bip01 r forearm");
    EXPECT_TRUE(forearm.aboutZOnly);
    ASSERT_EQ(forearm.rotations.keys.size(), 1u);
    EXPECT_NEAR(forearm.rotations.keys[0][2], -0.8112, 1e-4);
    EXPECT_NEAR(forearm.rotations.keys[0][3], 0.5848, 1e-4);

    // The zombie's walk: a loop that moves the model 129.7 inches forward, its steps noted.
    auto walk = ReadXAnim(test::RealData("bo1/xanim/ai_zombie_jap_walk_v1"));
    ASSERT_TRUE(walk) << walk.error();
    ASSERT_EQ(walk->root.translations.keys.size(), 25u);
    EXPECT_NEAR(walk->root.translations.keys.back()[0], 129.706, 1e-3);
    EXPECT_EQ(walk->notes[0].name, "sndnt#fly_step_zombie");
    EXPECT_EQ(walk->notes[0].frame, 4);
}

// Played on the models they were made for, the compiled animations put every part where the
// animators' sources have it, as far as the files were compiled from these sources: the still
// pose exactly, and the moving ones within what the compiler changed (its keys are fitted, not
// sampled: at frame 4 of the fire the left shoulder moves 0.05 inch where the source holds it
// still; its translations are 8-bit where their range allows). A wrong reading (a sign, an
// order, a frame of reference) puts parts inches and whole turns away.
TEST(XAnim, PlayedOnTheirModelsTheyMatchTheAnimatorsSources) {
    REQUIRE_ANIMATIONS();
    const std::string hands = test::RealData("cod4-anim/xmodel/viewhands_op_force");
    const std::vector<Attachment> gun = {{test::RealData("cod4-anim/xmodel/viewmodel_m16"), "tag_weapon"}};
    struct Case {
        const char* anim;
        const char* source;
        int within;          // (part, frame) pairs within 0.01 inch and 0.001 of an axis, at least
        double offset, axis; // the worst difference, at most
    } cases[] = {
        {"viewmodel_m16_idle", "m16_idle.XANIM_EXPORT", 73, 0.01, 0.001},
        {"viewmodel_m16_ads_up", "m16_ADS_up.XANIM_EXPORT", 8, 0.01, 0.002},
        {"viewmodel_m16_fire", "m16_fire.XANIM_EXPORT", 290, 0.05, 0.004},
        {"viewmodel_m16_reload", "m16_reload.XANIM_EXPORT", 2000, 0.21, 0.03},
    };
    for (const Case& c : cases) {
        const Match match = PlayAgainstSource(c.anim, c.source, hands, gun, {});
        std::printf("%s: %d of %d within, %d axes; keyed %.4f in, %.4f axes; blended %.4f in, %.4f axes\n",
                    c.anim, match.within, match.compared, match.withinAxes, match.keyedOffset,
                    match.keyedAxis, match.blendedOffset, match.blendedAxis);
        EXPECT_GE(match.within, c.within) << c.anim;
        EXPECT_LE(std::max(match.keyedOffset, match.blendedOffset), c.offset)
            << c.anim << ", worst " << match.worstPart;
        EXPECT_LE(std::max(match.keyedAxis, match.blendedAxis), c.axis)
            << c.anim << ", worst " << match.worstPart;
    }
    // The compiled death holds other motion than this source for the weapon tags, the neck (kept
    // still, its motion moved into the head) and the head's end; its other parts differ from the
    // source by up to 0.01 of an axis at frame 0 already, and their 8-bit translations add up
    // along the limbs.
    const std::set<std::string> recompiled = {
        "tag_weapon_right",     "tag_weapon_left",      "tag_inhand", "j_gun",
        "tag_reflector_arm_le", "tag_reflector_arm_ri", "j_head_end", "j_neck"};
    const Match death =
        PlayAgainstSource("run_death_roll", "run_death_roll.XANIM_EXPORT",
                          test::RealData("cod4/xmodel/body_mp_usmc_rifleman"), {}, recompiled);
    std::printf(
        "run_death_roll: %d of %d within, %d axes; keyed %.4f in, %.4f axes; blended %.4f in, %.4f axes\n",
        death.within, death.compared, death.withinAxes, death.keyedOffset, death.keyedAxis,
        death.blendedOffset, death.blendedAxis);
    EXPECT_GT(death.compared, 79 * 90);
    EXPECT_GE(death.withinAxes, 1000);
    EXPECT_LE(std::max(death.keyedOffset, death.blendedOffset), 1.2);
    EXPECT_LE(std::max(death.keyedAxis, death.blendedAxis), 0.05);
}

namespace {

// A small animation written byte by byte: 3 frames, one part "j_a" with a full rotation track
// and a translation keyed at frames 0 and 2 (8-bit), and one note. Offsets of its fields:
// part count 4, rotation count 16, translation frames 38.
std::vector<uint8_t> SmallAnim() {
    std::vector<uint8_t> b;
    const auto u16 = [&b](unsigned v) {
        b.push_back(v & 0xff);
        b.push_back(v >> 8);
    };
    const auto f32 = [&b](float v) {
        uint8_t bytes[4];
        std::memcpy(bytes, &v, 4);
        b.insert(b.end(), bytes, bytes + 4);
    };
    u16(17), u16(3), u16(1), b.push_back(0), b.push_back(1), u16(30);
    b.push_back(0), b.push_back(0); // the bit fields
    for (char c : std::string("j_a"))
        b.push_back(c);
    b.push_back(0);
    u16(3); // rotations, every frame: none, a quarter turn about Z, none
    for (int v : {0, 0, 0, 0, 0, 23170, 0, 0, 0})
        u16(static_cast<uint16_t>(v));
    u16(2), b.push_back(0), b.push_back(2); // translations at frames 0 and 2
    b.push_back(1);                         // 8-bit
    f32(1), f32(2), f32(3), f32(10), f32(10), f32(10);
    for (int v : {0, 0, 0, 255, 255, 255})
        b.push_back(v);
    b.push_back(1);
    for (char c : std::string("end"))
        b.push_back(c);
    b.push_back(0);
    u16(2);
    return b;
}

} // namespace

TEST(XAnim, DecodesKeysAndRefusesDamagedFiles) {
    const std::vector<uint8_t> good = SmallAnim();
    auto anim = DecodeXAnim(good);
    ASSERT_TRUE(anim) << anim.error();
    ASSERT_EQ(anim->parts.size(), 1u);
    const XAnimPart& part = anim->parts[0];
    EXPECT_EQ(part.name, "j_a");
    EXPECT_NEAR(part.rotations.keys[1][2], 0.7071, 1e-4);
    EXPECT_NEAR(part.rotations.keys[1][3], 0.7071, 1e-4);
    EXPECT_EQ(part.translations.frames, (std::vector<uint16_t>{0, 2}));
    const auto middle = TranslationAt(part.translations, 1);
    EXPECT_NEAR(middle[0], 6, 1e-5); // halfway from 1 to 11
    const auto eighth = RotationAt(part.rotations, 0.5);
    EXPECT_NEAR(eighth[2], std::sin(M_PI / 8), 1e-3); // half a quarter turn
    ASSERT_EQ(anim->notes.size(), 1u);
    EXPECT_EQ(anim->notes[0].name, "end");
    EXPECT_EQ(anim->notes[0].frame, 2);

    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* said;
    } cases[] = {
        {"a header cut short", [](auto& b) { b.resize(7); }, "the file is shorter than its header"},
        {"another version", [](auto& b) { b[0] = 16; },
         "it is an animation of version 16; versions 14, 17 and 19 are read"},
        {"more parts than bytes", [](auto& b) { b[4] = 0xff, b[5] = 0xff; }, "parts do not fit in it"},
        {"more keys than frames", [](auto& b) { b[16] = 4; }, "a track of 4 keys in 3 frames"},
        {"keys out of order", [](auto& b) { std::swap(b[38], b[39]); }, "is out of order or past the last"},
        {"a key past the last frame", [](auto& b) { b[39] = 3; }, "is out of order or past the last"},
        {"a translation cut short", [](auto& b) { b.resize(60); }, "its translation keys run past its end"},
        {"bytes after the notes", [](auto& b) { b.push_back(0); }, "1 bytes follow the notes"},
        {"notes cut short", [](auto& b) { b.resize(b.size() - 1); }, "it ends inside its notes"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        auto damaged = DecodeXAnim(bytes);
        ASSERT_FALSE(damaged) << c.what;
        EXPECT_NE(damaged.error().find(c.said), std::string::npos) << c.what << ": " << damaged.error();
    }
}

namespace {

// Little-endian bytes for hand-written animations.
struct Bytes {
    std::vector<uint8_t> b;
    void u8(unsigned v) { b.push_back(static_cast<uint8_t>(v)); }
    void u16(unsigned v) { u8(v & 0xff), u8(v >> 8); }
    void f32(float v) {
        uint8_t bytes[4];
        std::memcpy(bytes, &v, 4);
        b.insert(b.end(), bytes, bytes + 4);
    }
    void str(const std::string& s) {
        b.insert(b.end(), s.begin(), s.end());
        u8(0);
    }
};

// A version 14 animation: 3 frames, no kind byte; part "j_a" translated at frames 0 and 2 by
// whole floats, part "j_z" turned about Z (the second bit field) at frames 0 and 2.
// Offsets: flags 6, first translation key 25.
std::vector<uint8_t> OldAnim() {
    Bytes o;
    o.u16(14), o.u16(3), o.u16(2), o.u8(0), o.u16(30);
    o.u8(0), o.u8(2); // the bit fields: j_z turns about Z
    o.str("j_a"), o.str("j_z");
    o.u16(0);                   // j_a: no rotations
    o.u16(2), o.u8(0), o.u8(2); // translations at frames 0 and 2
    for (float v : {1, 2, 3, 11, 12, 13})
        o.f32(v);
    o.u16(2), o.u8(0), o.u8(2); // j_z: rotations at frames 0 and 2, z alone
    o.u16(0), o.u16(23170);
    o.u16(0); // no translations
    o.u8(0);  // no notes
    return o.b;
}

// One part whose rotation is keyed at its first and last frame, stored as one byte each or
// as two.
std::vector<uint8_t> FirstAndLastKeyed(int frames, bool looping, bool wide) {
    Bytes o;
    o.u16(17), o.u16(frames), o.u16(1), o.u8(looping ? XAnim::kLooping : 0), o.u8(1), o.u16(30);
    o.u8(0), o.u8(0);
    o.str("j_a");
    o.u16(2);
    const int last = frames - (looping ? 0 : 1);
    for (int f : {0, last})
        wide ? o.u16(f) : o.u8(f);
    for (int i = 0; i < 6; ++i)
        o.u16(0);
    o.u16(0), o.u8(0);
    return o.b;
}

} // namespace

// Version 14 keeps no kind and stores each translation key whole; version 19 is read as 17.
TEST(XAnim, DecodesTheOtherVersionsLayouts) {
    const std::vector<uint8_t> old = OldAnim();
    auto anim = DecodeXAnim(old);
    ASSERT_TRUE(anim) << anim.error();
    EXPECT_EQ(anim->version, 14);
    EXPECT_EQ(anim->kind, 0);
    EXPECT_EQ(anim->frameRate, 30);
    ASSERT_EQ(anim->parts.size(), 2u);
    EXPECT_EQ(anim->parts[0].translations.keys, (std::vector<std::array<float, 3>>{{1, 2, 3}, {11, 12, 13}}));
    EXPECT_NEAR(TranslationAt(anim->parts[0].translations, 1)[1], 7, 1e-6);
    const XAnimPart& turned = anim->parts[1];
    EXPECT_TRUE(turned.aboutZOnly);
    EXPECT_EQ(turned.rotations.frames, (std::vector<uint16_t>{0, 2}));
    EXPECT_NEAR(turned.rotations.keys[1][2], 0.7071, 1e-4);
    EXPECT_NEAR(turned.rotations.keys[1][3], 0.7071, 1e-4);

    std::vector<uint8_t> delta = old;
    delta[6] = XAnim::kDelta;
    auto refused = DecodeXAnim(delta);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("version 14 animation that moves the model itself"), std::string::npos)
        << refused.error();
    std::vector<uint8_t> cut = old;
    cut.resize(25 + 20); // inside j_a's 24 bytes of keys
    auto cutShort = DecodeXAnim(cut);
    ASSERT_FALSE(cutShort);
    EXPECT_NE(cutShort.error().find("its translation keys run past its end"), std::string::npos)
        << cutShort.error();

    std::vector<uint8_t> blackOps = SmallAnim();
    blackOps[0] = 19;
    auto bo = DecodeXAnim(blackOps);
    ASSERT_TRUE(bo) << bo.error();
    EXPECT_EQ(bo->version, 19);
    EXPECT_EQ(bo->parts[0].translations.frames, (std::vector<uint16_t>{0, 2}));
}

// Key frames take one byte while the last frame fits in it: up to 256 keys (256 frames, or a
// loop of 255 and its first again), two bytes past that.
TEST(XAnim, KeyFramesAreBytesUpToFrame255) {
    struct Case {
        int frames;
        bool looping, wide;
    } cases[] = {
        {255, false, false}, {256, false, false}, {255, true, false}, {257, false, true}, {256, true, true}};
    for (const Case& c : cases) {
        auto anim = DecodeXAnim(FirstAndLastKeyed(c.frames, c.looping, c.wide));
        ASSERT_TRUE(anim) << c.frames << (c.looping ? " looping: " : ": ") << anim.error();
        EXPECT_EQ(anim->parts[0].rotations.frames,
                  (std::vector<uint16_t>{0, static_cast<uint16_t>(anim->keyCount() - 1)}))
            << c.frames;
        // Read the other way the track runs past the key data or puts a frame out of order.
        EXPECT_FALSE(DecodeXAnim(FirstAndLastKeyed(c.frames, c.looping, !c.wide))) << c.frames;
    }
}

// corvane-cli anim: the summary of each animation, and with a model its XANIM_EXPORT text in
// the model's obj folder, the parts the model lacks named.
TEST(XAnim, AnimCommand) {
    REQUIRE_ANIMATIONS();
    test::ScratchFolder dir;
    for (const char* sub : {"xmodel", "xmodelparts", "xmodelsurfs", "materials", "xanim"}) {
        fs::create_directories(dir / sub);
        for (const auto& entry : fs::directory_iterator(test::RealData(std::string("cod4-anim/") + sub)))
            fs::create_symlink(entry.path(), fs::path(dir / sub) / entry.path().filename());
    }
    test::CliRun summary =
        test::RunCli({"anim", "xanim/viewmodel_m16_reload", "xanim/standmg42gun_aim_foward"}, dir.path());
    EXPECT_EQ(summary.status, 0) << summary.err;
    EXPECT_NE(summary.out.find(
                  "xanim/viewmodel_m16_reload: 61 frames at 30 a second, 76 parts, absolute, 2 notes\n"),
              std::string::npos)
        << summary.out;
    EXPECT_NE(summary.out.find("  note at frame 38: weap_m16_clipin_plr\n"), std::string::npos);
    EXPECT_NE(
        summary.out.find(
            "xanim/standmg42gun_aim_foward: 2 frames at 30 a second, 8 parts, moves the model "
            "(delta), relative, 0 notes\n  part tag_origin: 0 rotation keys (about Z), 0 translation keys\n"),
        std::string::npos)
        << summary.out;

    test::CliRun written =
        test::RunCli({"anim", "--model", "xmodel/viewhands_op_force", "--attach", "xmodel/viewmodel_m16",
                      "--on", "tag_weapon", "xanim/viewmodel_m16_reload"},
                     dir.path());
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(written.out, "xmodel/../obj/viewmodel_m16_reload.XANIM_EXPORT\n");
    EXPECT_EQ(written.err,
              "The animation viewmodel_m16_reload moves 3 parts that viewhands_op_force lacks; they are "
              "left out: j_gun, tag_acog, tag_reflex_sight.\n");
    const std::string text = test::ReadText(dir / "obj/viewmodel_m16_reload.XANIM_EXPORT");
    // The gun given as the model with the arms attached plays the same: the gun goes on the
    // arms' tag_weapon, as the game puts it.
    test::CliRun gunFirst = test::RunCli({"anim", "--model", "xmodel/viewmodel_m16", "--attach",
                                          "xmodel/viewhands_op_force", "xanim/viewmodel_m16_reload"},
                                         dir.path());
    EXPECT_EQ(gunFirst.status, 0) << gunFirst.err;
    EXPECT_EQ(gunFirst.out, "xmodel/../obj/viewmodel_m16_reload.XANIM_EXPORT\n");
    const std::string gunFirstText = test::ReadText(dir / "obj/viewmodel_m16_reload.XANIM_EXPORT");
    EXPECT_EQ(gunFirstText.substr(gunFirstText.find("\r\nANIMATION")),
              text.substr(text.find("\r\nANIMATION")));
    EXPECT_NE(text.find("\r\nANIMATION\r\nVERSION 3\r\n\r\nNUMPARTS 73\r\nPART 0 \"tag_camera\"\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("FRAMERATE 30\r\nNUMFRAMES 61\r\n"), std::string::npos);
    EXPECT_NE(text.find("NOTETRACK 0\r\nNUMKEYS 2\r\nFRAME 12 \"weap_m16_clipout_plr\"\r\n"),
              std::string::npos);
    // Read back as the sources are read, it is what the animation plays.
    const auto frames = ReadSource(dir / "obj/viewmodel_m16_reload.XANIM_EXPORT");
    ASSERT_EQ(frames.size(), 61u);
    EXPECT_NEAR(frames[0].at("tag_torso").offset[0], -7.6807, 1e-4);

    struct Refused {
        std::vector<std::string> args;
        const char* said;
    } refused[] = {
        {{"anim"}, "no animation given"},
        {{"obj", "--model", "xmodel/viewhands_op_force", "xmodel/viewmodel_m16"}, "--model goes with anim"},
        {{"anim", "--attach", "xmodel/viewmodel_m16", "xanim/viewmodel_m16_idle"}, "--attach goes with"},
        {{"anim", "--on", "tag_weapon", "xanim/viewmodel_m16_idle"},
         "--on TAG follows an --attach DESCRIPTOR"},
    };
    for (const Refused& r : refused) {
        test::CliRun run = test::RunCli(r.args, dir.path());
        EXPECT_EQ(run.status, 2) << r.said;
        EXPECT_NE(run.err.find(r.said), std::string::npos) << run.err;
    }
    test::WriteText(dir / "xanim/broken", "\x11");
    test::CliRun broken = test::RunCli({"anim", "xanim/broken"}, dir.path());
    EXPECT_EQ(broken.status, 1);
    EXPECT_EQ(broken.err,
              "corvane-cli: Cannot read the animation xanim/broken: it is damaged at byte 1: the file is "
              "shorter than its header.\n");
}
