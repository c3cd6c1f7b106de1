/*
 * Decodes a compiled animation from bytes into an XAnim and samples its tracks at fractional
 * frames. The reader goes through the bytes once, front to back: the header settles the version
 * and the key count, and each later track is read by them. It checks sizes, frame order and finite
 * translations while reading, and the sampling functions rely on that order when they search for a
 * key and divide by the gap between two. ReadXAnim adds file access and the path in the error
 * text.
 */
#include "XAnim.h"

#include "model/ByteReader.h"
#include "model/FileIo.h"
#include "model/Text.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// A stored -32768 comes out slightly below -1; the w computed in ReadRotations allows for that.
constexpr double kQuaternionUnit = 32767.0;
// The largest animation file the reader takes: the games' longest are a few MB. Decoded keys
// take about three times their bytes.
constexpr uint64_t kMaxXAnimFileSize = uint64_t(32) << 20;

// Good for one Read, since r_ only moves forward. old_ and keyCount_ must be set from the header
// before the first track is read. The track readers return false with their message in error_, and
// Read hands that on through Failure.
class XAnimReader {
  public:
    explicit XAnimReader(std::span<const uint8_t> file) : r_(file) {}

    Result<XAnim> Read() {
        XAnim anim;
        anim.version = r_.u16();
        if (r_.overrun()) return Damaged("the file is shorter than its header");
        if (anim.version != kXAnimVersion && anim.version != kXAnimVersionBlackOps &&
            anim.version != kXAnimVersionOld)
            return Fail("it is an animation of version " + std::to_string(anim.version) + "; versions " +
                        std::to_string(kXAnimVersionOld) + ", " + std::to_string(kXAnimVersion) + " and " +
                        std::to_string(kXAnimVersionBlackOps) + " are read");
        // Set before the kind byte, which version 14 does not have, and before ReadTranslations,
        // which picks its layout by it.
        old_ = anim.version == kXAnimVersionOld;
        anim.frameCount = r_.u16();
        const uint16_t partCount = r_.u16();
        anim.flags = r_.u8();
        if (!old_) anim.kind = r_.u8();
        anim.frameRate = r_.u16();
        if (r_.overrun()) return Damaged("the file is shorter than its header");
        if (old_ && anim.delta())
            return Fail("it is a version " + std::to_string(kXAnimVersionOld) +
                        " animation that moves the model itself (delta, flag byte " +
                        std::to_string(anim.flags) + "): not read, its root track's layout is not known");
        // Has to follow the flags, because looping adds a key: 30 frames give 30 keys, or 31 when
        // looping. The root's tracks just below already need it.
        keyCount_ = anim.keyCount();
        if (anim.delta()) {
            anim.root.name = "tag_origin";
            // Must be set before ReadRotations, which then takes one number per key instead of
            // three.
            anim.root.aboutZOnly = true;
            if (!ReadRotations(anim.root) || !ReadTranslations(anim.root)) return Failure();
        }
        // Rounds up to whole bytes: 8 parts take 1 byte and 9 take 2. Zero parts are tested apart
        // because the formula would give them 1.
        const size_t bitBytes = partCount == 0 ? 0 : (partCount - 1) / 8 + 1;
        // The least the parts can take is the two bit fields and one NUL per name. Checking this
        // before the vectors are sized keeps a false part count from causing a large allocation.
        if (!r_.fits(2 * bitBytes + partCount, 1))
            return Damaged("its " + std::to_string(partCount) + " parts do not fit in it");
        std::vector<uint8_t> firstBits(bitBytes), zOnlyBits(bitBytes);
        r_.bytes(firstBits.data(), bitBytes);
        r_.bytes(zOnlyBits.data(), bitBytes);
        anim.parts.resize(partCount);
        for (size_t i = 0; i < partCount; ++i) {
            XAnimPart& part = anim.parts[i];
            if (r_.atEnd()) return Damaged("the part names run past its end");
            part.name = r_.cstring();
            // Part 10, for example, has bit 2 of byte 1.
            part.firstBit = (firstBits[i >> 3] >> (i & 7)) & 1;
            part.aboutZOnly = (zOnlyBits[i >> 3] >> (i & 7)) & 1;
        }
        // A loop of its own, since all the names are stored before the first part's track.
        for (XAnimPart& part : anim.parts)
            if (!ReadRotations(part) || !ReadTranslations(part)) return Failure();
        const uint8_t noteCount = r_.u8();
        if (r_.overrun()) return Damaged("it ends before its notes");
        anim.notes.resize(noteCount);
        for (XAnimNote& note : anim.notes) {
            note.name = r_.cstring();
            note.storedFrame = r_.u16();
            if (r_.overrun()) return Damaged("it ends inside its notes");
            // A note past the last frame would fire after the animation ends: it fires at its end.
            const int last = std::max(anim.keyCount() - 1, 0);
            // With 30 frames and no looping, a note stored at 30 moves to 29. Both numbers are
            // kept, and movedToLastFrame tells by their difference. An animation without frames
            // puts its notes at 0.
            note.frame = static_cast<uint16_t>(std::min<int>(note.storedFrame, last));
        }
        // The notes are the last thing in the layout, so bytes left over mean that the counts and
        // the contents do not agree.
        if (!r_.atEnd())
            return DamagedAt(r_.pos(), std::to_string(r_.remaining()) + " bytes follow the notes");
        return anim;
    }

  private:
    Error Damaged(const std::string& what) { return DamagedAt(r_.pos(), what); }
    Error DamagedAt(size_t at, const std::string& what) {
        return Fail("it is damaged at byte " + std::to_string(at) + ": " + what);
    }
    Error Failure() { return Fail(error_); }
    // Returns false so that a track reader can store the message and leave in one statement.
    bool Refuse(size_t at, const std::string& what) {
        error_ = DamagedAt(at, what).text;
        return false;
    }

    // The keys' frames: every frame for a full track, frame 0 for one key, else as stored.
    bool ReadFrames(std::vector<uint16_t>& frames, uint16_t count) {
        const size_t start = r_.pos();
        frames.resize(count);
        // Tested before the count is compared with keyCount_, so a single key is accepted even in
        // an animation of no frames. No frame bytes are stored for it.
        if (count == 1) {
            frames[0] = 0;
            return true;
        }
        // The two bytes before start are the count itself, so the message points at the number
        // that is wrong.
        if (count > keyCount_)
            return Refuse(start - 2, "a track of " + std::to_string(count) + " keys in " +
                                         std::to_string(keyCount_) + " frames");
        // A full track stores no frame numbers either; the reader is already at its keys.
        if (count == keyCount_) {
            for (uint16_t k = 0; k < count; ++k)
                frames[k] = k;
            return true;
        }
        // A byte holds frames 0 to 255: 256 keys (a 256-frame animation) still fit in it.
        const bool wide = keyCount_ > kXAnimMaxByteFrameKeys;
        // The width follows the animation's key count and not the track's: two keys in a 300-key
        // animation take 4 bytes of frames, and in a 200-key one 2 bytes.
        if (!r_.fits(count, wide ? 2 : 1)) return Refuse(start, "its key frames run past its end");
        for (uint16_t k = 0; k < count; ++k) {
            frames[k] = wide ? r_.u16() : r_.u8();
            // Strictly rising frames are what KeyBefore's search needs, and they keep the gap that
            // RotationAt and TranslationAt divide by above zero.
            if (frames[k] >= keyCount_ || (k > 0 && frames[k] <= frames[k - 1]))
                return Refuse(start, "a key's frame " + std::to_string(frames[k]) +
                                         " is out of order or past the last");
        }
        return true;
    }

    // A track's key count and the keys' frames; false when they do not read. A count of 0: no
    // track.
    bool ReadTrackHead(const char* track, std::vector<uint16_t>& frames, uint16_t& count) {
        const size_t start = r_.pos();
        count = r_.u16();
        if (r_.overrun()) return Refuse(start, std::string("it ends before a ") + track + " track");
        // A count of 0 takes only its own two bytes and leaves the frames empty, which the
        // samplers treat as no track.
        return count == 0 || ReadFrames(frames, count);
    }

    bool ReadRotations(XAnimPart& part) {
        uint16_t count = 0;
        if (!ReadTrackHead("rotation", part.rotations.frames, count)) return false;
        if (count == 0) return true;
        const size_t stored = part.aboutZOnly ? 1 : 3;
        // Checked before the keys are sized. The frame numbers have been read by now, so only the
        // keys themselves are counted: 2 bytes each about z, else 6.
        if (!r_.fits(count, 2 * stored)) return Refuse(r_.pos(), "its rotation keys run past its end");
        part.rotations.keys.resize(count);
        for (auto& key : part.rotations.keys) {
            double x = 0, y = 0, z = 0;
            if (part.aboutZOnly) {
                z = r_.i16() / kQuaternionUnit;
            } else {
                x = r_.i16() / kQuaternionUnit;
                y = r_.i16() / kQuaternionUnit;
                z = r_.i16() / kQuaternionUnit;
            }
            // The four squares of a unit quaternion add up to 1, so z = 0.6 alone gives w = 0.8.
            // Rounding can push x, y and z past unit length; w is then 0 instead of the NaN a
            // negative root would give.
            const double rest = 1 - x * x - y * y - z * z;
            key = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z),
                   static_cast<float>(rest > 0 ? std::sqrt(rest) : 0)};
        }
        return true;
    }

    bool ReadTranslations(XAnimPart& part) {
        const size_t start = r_.pos();
        uint16_t count = 0;
        if (!ReadTrackHead("translation", part.translations.frames, count)) return false;
        if (count == 0) return true;
        auto& keys = part.translations.keys;
        keys.resize(count);
        // One key, and every key of version 14, is kept whole.
        if (count == 1 || old_) {
            // Three floats of 4 bytes per key, counted in 64 bits.
            if (!r_.fits(uint64_t(count) * 3, 4))
                return Refuse(r_.pos(), count == 1 ? "its translation runs past its end"
                                                   : "its translation keys run past its end");
            for (auto& key : keys)
                for (float& v : key)
                    if (!ReadFinite(v)) return false;
            return true;
        }
        // Any value but 0 selects the 8-bit keys.
        const bool narrow = r_.u8() != 0;
        float least[3], range[3];
        for (float& v : least)
            if (!ReadFinite(v)) return false;
        const size_t rangeAt = r_.pos();
        for (float& v : range)
            if (!ReadFinite(v)) return false;
        // ReadFinite tests only the value it got, so running out of bytes in the seven reads above
        // is caught here, together with the room for the keys.
        if (r_.overrun() || !r_.fits(count, narrow ? 3 : 6))
            return Refuse(start, "its translation keys run past its end");
        const double unit = narrow ? 255.0 : 65535.0;
        for (auto& key : keys)
            for (int a = 0; a < 3; ++a) {
                // With a least of -10 and a range of 20, an 8-bit 51 is 51 / 255 = 0.2 of the
                // range and gives -6. The sum is made in double and narrowed last.
                key[a] = static_cast<float>(least[a] + range[a] * ((narrow ? r_.u8() : r_.u16()) / unit));
                // Finite numbers whose sum a float cannot hold.
                if (!std::isfinite(key[a]))
                    return Refuse(rangeAt, "its translation range reaches past the largest number");
            }
        return true;
    }

    // A float of a translation; NaN and infinities are refused where they sit, so that no
    // output is written with a number that is not one.
    bool ReadFinite(float& v) {
        // Taken before the read, so that the message names the number's first byte.
        const size_t at = r_.pos();
        v = r_.f32();
        if (!std::isfinite(v)) return Refuse(at, "a translation holds a number that is not finite");
        return true;
    }

    ByteReader r_;
    bool old_ = false; // version 14
    int keyCount_ = 0;
    std::string error_;
};

// The index of the last key at or before frame (0 when the frame is before the first). hint,
// when given, is where the last call on this track ended: frames asked in rising order walk on
// from it.
size_t KeyBefore(const std::vector<uint16_t>& frames, double frame, size_t* hint) {
    // A key on every frame (most tracks): the frame's own.
    if (!frames.empty() && frames.back() + size_t(1) == frames.size())
        return frame <= 0 ? 0 : std::min(static_cast<size_t>(frame), frames.size() - 1);
    // A hint is used only while it lies inside the track and not past the frame. When playing
    // starts again from the front the old hint is too late, and the search below finds a new one.
    if (hint && *hint < frames.size() && frames[*hint] <= frame) {
        size_t k = *hint;
        while (k + 1 < frames.size() && frames[k + 1] <= frame)
            ++k;
        return *hint = k;
    }
    // Key low is at or before the frame, or is key 0; key high, if there is one, is past it. For
    // keys at 0, 4 and 9 and frame 5: mid 1 raises low to 1, mid 2 lowers high to 2, and the
    // answer is 1. An empty track gives 0.
    size_t low = 0, high = frames.size();
    while (high - low > 1) {
        const size_t mid = (low + high) / 2;
        (frames[mid] <= frame ? low : high) = mid;
    }
    if (hint) *hint = low;
    return low;
}

} // namespace

Result<XAnim> DecodeXAnim(std::span<const uint8_t> file) {
    return XAnimReader(file).Read();
}

std::string NotesMovedToLastFrame(const XAnim& anim, const std::string& animationName) {
    std::vector<std::string> moved;
    for (const XAnimNote& note : anim.notes)
        if (note.movedToLastFrame())
            moved.push_back(OneLine(note.name) + " (frame " + std::to_string(note.storedFrame) + ")");
    // Callers can take an empty string as nothing to report.
    if (moved.empty()) return {};
    return "The animation " + OneLine(animationName) + " places " +
           (moved.size() == 1 ? std::string("a note") : std::to_string(moved.size()) + " notes") +
           " past its last frame; moved to frame " + std::to_string(std::max(anim.keyCount() - 1, 0)) + ": " +
           NamesAtMost(moved) + ".";
}

Result<XAnim> ReadXAnim(const std::string& path) {
    auto bytes = ReadFileBytes(path, kMaxXAnimFileSize);
    if (!bytes) return Fail(bytes.error());
    auto anim = DecodeXAnim(*bytes);
    // The decoder's messages start in lower case and have no full stop, so that they fit into this
    // sentence. A failure to read the bytes is passed on as it is.
    if (!anim) return Fail("Cannot read the animation " + path + ": " + anim.error() + ".");
    return anim;
}

std::array<double, 4> RotationAt(const XAnimRotations& track, double frame, size_t* hint) {
    // No track means no turn: the identity quaternion.
    if (track.keys.empty()) return {0, 0, 0, 1};
    const size_t k = KeyBefore(track.frames, frame, hint);
    const auto& a = track.keys[k];
    // Covers the last key and anything after it, frames before the first key, and a frame exactly
    // on a key, which is returned without blending.
    if (k + 1 >= track.keys.size() || frame <= track.frames[k]) return {a[0], a[1], a[2], a[3]};
    const auto& b = track.keys[k + 1];
    // Keys at 4 and 9 and frame 5 give t = 1 / 5 = 0.2.
    const double t = (frame - track.frames[k]) / (track.frames[k + 1] - track.frames[k]);
    // The keys keep w positive: the shorter way between them may need one turned round.
    const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    // A quaternion and its negative are the same rotation. When the dot product is negative,
    // blending towards the negated key takes the shorter arc.
    const double sign = dot < 0 ? -1 : 1;
    std::array<double, 4> q;
    double length = 0;
    for (int i = 0; i < 4; ++i) {
        q[i] = (1 - t) * a[i] + t * sign * b[i];
        length += q[i] * q[i];
    }
    length = std::sqrt(length);
    // Avoids dividing by zero; the earlier key stands in.
    if (length == 0) return {a[0], a[1], a[2], a[3]};
    for (double& c : q)
        c /= length;
    return q;
}

// Finds its keys as RotationAt does, but blends each axis on its own with nothing to normalize: x
// from 2 to 12 at t = 0.2 is 4. A track without keys gives zero, which by itself does not tell it
// from a stored translation of zero.
std::array<double, 3> TranslationAt(const XAnimTranslations& track, double frame, size_t* hint) {
    if (track.keys.empty()) return {0, 0, 0};
    const size_t k = KeyBefore(track.frames, frame, hint);
    const auto& a = track.keys[k];
    if (k + 1 >= track.keys.size() || frame <= track.frames[k]) return {a[0], a[1], a[2]};
    const auto& b = track.keys[k + 1];
    const double t = (frame - track.frames[k]) / (track.frames[k + 1] - track.frames[k]);
    return {a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), a[2] + t * (b[2] - a[2])};
}

} // namespace corvane
