#pragma once
// The games' compiled animations (the raw folder's xanim/<name>): per part (a bone, by name), its
// rotations and translations keyed by frame, and the notes the game acts on. Three versions are
// read: 17 (CoD4, CoD5), 19 (Black Ops: laid out as 17) and 14 (CoD:UO, CoD2: no kind byte,
// translations kept whole).
//
// Layout, little-endian:
//   u16 version, u16 frame count, u16 part count,
//   u8 flags (kLooping: one key more than frames, the last the first again; kDelta: the
//   animation moves the model itself, its root's track follows), u8 kind (XAnimKind; not in
//   version 14), u16 frames a second;
//   delta animations: the root's rotation track (about Z only), then its translation track;
//   two bit fields of one bit a part (bit i&7 of byte i>>3): the first is read and kept (its
//   meaning is not known; the keys of the parts it marks read as the others' do), the second
//   marks the parts that turn about Z only;
//   the parts' names, NUL-terminated;
//   per part its rotation track, then its translation track;
//   u8 note count, per note its name (NUL-terminated) and u16 frame.
// A rotation track: u16 key count, 0 for none; for 1 < count < keys, the keys' frames (u8 each
// while the last frame is at most 255, that is up to 256 keys, else u16), strictly rising; per
// key x, y, z (z only for a part turned about Z) as i16 in 1/32767, w the positive rest of a
// unit quaternion.
// A translation track: u16 key count, 0 for none; 1: x, y, z as f32; else the keys' frames as
// above, then
//   versions 17 and 19: u8 1 for 8-bit values (else 16-bit), f32 x, y, z of the smallest value
//   and f32 x, y, z of the range, per key x, y, z as fractions of the range (of 255 or 65535);
//   version 14: per key x, y, z as f32.
// No version 14 animation that moves the model (kDelta) has been seen: such files are refused
// rather than read by a guessed layout.

#include "model/Result.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace corvane {

inline constexpr uint16_t kXAnimVersion = 17;    // CoD4, CoD5
inline constexpr uint16_t kXAnimVersionOld = 14; // CoD:UO, CoD2
inline constexpr uint16_t kXAnimVersionBlackOps = 19;
// Key frames are stored in one byte while the last frame fits in it.
inline constexpr int kXAnimMaxByteFrameKeys = 256;
// The most part frames (frames times parts) a file written from an animation may hold: the
// games' longest hold under 100,000, and a file of empty tracks may declare 65,535 frames. Ten
// times the longest keeps a glTF file's building within a little over 100 MB.
inline constexpr uint64_t kMaxPartFrames = 1'000'000;

// How a part's keys stand to the skeleton's rest pose, as the files name it.
enum class XAnimKind : uint8_t {
    Absolute = 1, // translations are the parts' offsets from their parents (first-person)
    Relative = 2, // translations are offsets from the rest pose's (characters)
    Additive = 6, // as Relative, and rotations turn from the rest pose: an overlay (aim poses)
};

struct XAnimRotations {
    std::vector<uint16_t> frames;           // the keys' frames, rising; empty: no track
    std::vector<std::array<float, 4>> keys; // x, y, z, w
};

struct XAnimTranslations {
    std::vector<uint16_t> frames;
    std::vector<std::array<float, 3>> keys;
};

struct XAnimPart {
    std::string name;
    bool firstBit = false; // the first bit field's bit: kept, meaning unknown
    bool aboutZOnly = false;
    XAnimRotations rotations;
    XAnimTranslations translations;
};

struct XAnimNote {
    std::string name;
    uint16_t frame = 0;       // at most the last frame
    uint16_t storedFrame = 0; // as the file has it: a note past the last frame is moved to it
    bool movedToLastFrame() const { return storedFrame != frame; }
};

struct XAnim {
    static constexpr uint8_t kLooping = 1;
    static constexpr uint8_t kDelta = 2;

    uint16_t version = kXAnimVersion;
    uint16_t frameCount = 0;
    uint8_t flags = 0;
    // XAnimKind as stored; other values are kept and read as Relative. Version 14 stores none:
    // 0. Its first-person skeletons hold zero offsets, so its translations place the parts
    // whole either way.
    uint8_t kind = 0;
    uint16_t frameRate = 0;
    XAnimPart root; // delta animations: the model's own motion
    std::vector<XAnimPart> parts;
    std::vector<XAnimNote> notes;

    bool looping() const { return flags & kLooping; }
    bool delta() const { return flags & kDelta; }
    bool absoluteTranslations() const { return kind == static_cast<uint8_t>(XAnimKind::Absolute); }
    bool additive() const { return kind == static_cast<uint8_t>(XAnimKind::Additive); }
    // Frames a track can key: a looping animation keys its first frame again at its end.
    int keyCount() const { return frameCount + (looping() ? 1 : 0); }
};

// Decodes a compiled animation. Fails, naming the byte, when the file is not of version 14, 17
// or 19 (or is a version 14 delta animation), a count does not fit in what is left of it, a
// key's frame is out of order or past the last, or bytes follow the notes.
Result<XAnim> DecodeXAnim(std::span<const uint8_t> file);

// What the writers say of notes the file placed past the last frame: "" when there are none.
std::string NotesMovedToLastFrame(const XAnim& anim, const std::string& animationName);

// Reads and decodes the file at path; the failure names it.
Result<XAnim> ReadXAnim(const std::string& path);

// The track's rotation at a frame (fractions between keys): the keys on either side blended
// along the shorter way and normalized; before the first key the first, after the last the last.
// hint (optional) keeps where the search ended, so that rising frames find their keys at once.
std::array<double, 4> RotationAt(const XAnimRotations& track, double frame, size_t* hint = nullptr);
// The track's translation at a frame, blended linearly between the keys on either side.
std::array<double, 3> TranslationAt(const XAnimTranslations& track, double frame, size_t* hint = nullptr);

} // namespace corvane
