/*
 * Describes one small jointed character in tables (bones, part pictures, movements) and writes it
 * out as armature files in three forms: JSON text, a binary packed from that same JSON text, and
 * XML. Both text writers walk the same tables, so a change to a bone, part or key frame reaches
 * every form. The forms differ in how they hold a pose: JSON keeps each key relative to the parent
 * bone, in radians with y up, while XML keeps it in armature space, in degrees with y down. Names
 * go into the output unescaped, so they must hold no quotes or markup characters.
 */
#include "tools/armature/ArmatureWriter.h"

#include "tools/editor_files/EditorFileWriter.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>

namespace armature_files {

namespace {

// One degree in radians; degrees() divides by it to go the other way.
constexpr float kDegreesToRadians = 0.017453292f;

// A bone's pose relative to its parent: position, turn (radians, counter-
// clockwise) and scale. As a record: skewX = -turn, skewY = turn.
struct Pose {
    // The defaults mean "no change", so an animate function sets just the values it moves: zero
    // offset and turn, scale 1.
    float x = 0, y = 0, turn = 0, scaleX = 1, scaleY = 1;
};

struct Bone {
    // Names are written as they stand and also looked up by boneIndex() and is(), so renaming a
    // bone in the list means renaming it in the parent fields and the movement lambdas too.
    const char* name;
    const char* parent; // "" for the root
    // Pictures the bone can show, without ".png"; Extras::displayIndex counts into this list. Left
    // and right limbs name the same part, and the root has none.
    std::vector<const char*> parts;
    float x, y; // joint offset in the parent's space
    int z;
};

// The bones, parents first.
const std::vector<Bone>& bones() {
    // The order matters: xmlText() reads the parent's stored frames while making the child's, so a
    // bone placed before its parent would index an empty list. Each part named here needs an entry
    // in partShapes().
    static const std::vector<Bone> list = {
        {"root", "", {}, 0, 0, 0},
        {"hip", "root", {"hip"}, 0, 60, 5},
        {"tail", "hip", {"tail"}, -14, -2, 1},
        {"torso", "hip", {"torso"}, 0, 8, 6},
        {"neck", "torso", {"neck"}, 0, 40, 7},
        {"scarf", "neck", {"scarf"}, 0, 0, 8},
        {"head", "neck", {"head"}, 0, 8, 9},
        {"hat", "head", {"hat"}, 0, 32, 10},
        {"upper_arm_l", "torso", {"upper_arm"}, -18, 36, 3},
        {"fore_arm_l", "upper_arm_l", {"fore_arm"}, 0, -22, 3},
        {"hand_l", "fore_arm_l", {"hand"}, 0, -20, 3},
        {"upper_arm_r", "torso", {"upper_arm"}, 18, 36, 12},
        {"fore_arm_r", "upper_arm_r", {"fore_arm"}, 0, -22, 12},
        {"hand_r", "fore_arm_r", {"hand", "hand_open"}, 0, -20, 12},
        {"thigh_l", "hip", {"thigh"}, -8, -4, 2},
        {"shin_l", "thigh_l", {"shin"}, 0, -26, 2},
        {"foot_l", "shin_l", {"foot"}, 0, -24, 2},
        {"thigh_r", "hip", {"thigh"}, 8, -4, 4},
        {"shin_r", "thigh_r", {"shin"}, 0, -26, 4},
        {"foot_r", "shin_r", {"foot"}, 0, -24, 4},
    };
    return list;
}

int boneIndex(const std::string& name) {
    // A linear search that gives -1 for an unknown name. The root's parent "" matches no bone, and
    // that -1 is how xmlText() knows there is no parent to apply.
    for (size_t i = 0; i < bones().size(); ++i) {
        if (name == bones()[i].name) return int(i);
    }
    return -1;
}

// What a key frame of a bone carries besides its pose.
struct Extras {
    // Null means the key raises no event, and the member is then left out of both text forms.
    const char* event = nullptr;
    int displayIndex = 0;
    // The default -1 writes no colour at all, which differs from 255: that is written out as an
    // opaque colour.
    int alpha = -1; // a colour when 0..255
    bool tween = true;
};

struct Movement {
    const char* name;
    // Frame counts, also the number of keys: the lambdas get key 0 up to size - 1. The sum is the
    // movement's length, so walk's {6, 6, 6, 6} gives 24 frames with keys starting at 0, 6, 12 and
    // 18.
    std::vector<int> durations; // one per key, shared by every bone
    bool loop;
    int durationTo;
    int easing; // the engine's numbering (the XML form stores 3 as 2)
    float delay; // of the hat, as the json form stores it
    std::function<Pose(const Bone&, int key)> animate; // added to the rest offset
    std::function<Extras(const Bone&, int key)> extras;
};

bool is(const Bone& bone, const char* name) {
    // Compares the text; comparing the two pointers would only tell whether both are the same
    // literal.
    return std::string(bone.name) == name;
}

const std::vector<Movement>& movements() {
    static const std::vector<Movement> list = {
        {"walk", {6, 6, 6, 6}, true, 4, 0, 0.0f,
         [](const Bone& b, int k) {
             Pose p;
             // One entry per key, indexed without a check, so giving walk a fifth duration needs a
             // fifth entry here and in bend.
             const float swing[] = {0.4f, 0.0f, -0.4f, 0.0f};
             const float bend[] = {0.0f, 0.3f, 0.0f, 0.3f};
             // The legs swing in opposition and each arm swings against the leg on its side: at
             // key 0 the left thigh turns 0.4, the right thigh -0.4 and the left upper arm -0.24.
             if (is(b, "thigh_l")) p.turn = swing[k];
             if (is(b, "thigh_r")) p.turn = -swing[k];
             if (is(b, "shin_l") || is(b, "shin_r")) p.turn = -bend[k];
             if (is(b, "upper_arm_l")) p.turn = -0.6f * swing[k];
             if (is(b, "upper_arm_r")) p.turn = 0.6f * swing[k];
             // The hip rises by 2 on the odd keys, when the thighs hang straight and the shins
             // bend; with its rest offset its y goes 60, 62, 60, 62.
             if (is(b, "hip")) p.y = (k % 2) ? 2.0f : 0.0f;
             if (is(b, "tail")) p.turn = (k % 2) ? 0.2f : -0.2f;
             return p;
         },
         [](const Bone& b, int k) {
             Extras e;
             // Each step event falls on the key where that leg's thigh is at +0.4: key 0 for the
             // left, key 2 for the right.
             if (is(b, "foot_l") && k == 0) e.event = "step_left";
             if (is(b, "foot_r") && k == 2) e.event = "step_right";
             return e;
         }},
        {"wave", {8, 8, 8}, false, 6, 3, 0.25f,
         [](const Bone& b, int k) {
             Pose p;
             if (is(b, "upper_arm_r")) p.turn = k == 1 ? 2.6f : 2.2f;
             if (is(b, "fore_arm_r")) p.turn = k == 1 ? -0.3f : 0.3f;
             if (is(b, "head")) p.turn = k == 1 ? 0.1f : 0.0f;
             return p;
         },
         [](const Bone& b, int k) {
             Extras e;
             if (is(b, "hand_r") && k == 1) {
                 e.event = "wave";
                 // Shows the second of hand_r's parts, hand_open. It is the one bone with two
                 // parts, so index 1 is valid nowhere else.
                 e.displayIndex = 1;
             }
             if (is(b, "hat") && k == 2) e.tween = false;
             return e;
         }},
        {"idle", {30, 30}, true, 8, 0, 0.0f,
         [](const Bone& b, int k) {
             Pose p;
             // The one scale in the movements that is not 1. It shows in the torso's own record;
             // in XML it does not move the bones above, so the neck stays at 60 + 8 + 40 = 108.
             if (is(b, "torso") && k == 1) p.scaleY = 1.03f;
             if (is(b, "head")) p.turn = k == 1 ? 0.05f : 0.0f;
             return p;
         },
         [](const Bone& b, int k) {
             Extras e;
             if (is(b, "head") && k == 1) e.event = "blink";
             if (is(b, "hat")) e.alpha = k == 1 ? 200 : 255;
             return e;
         }},
    };
    return list;
}

Pose framePose(const Movement& movement, const Bone& bone, int key) {
    // The lambdas give offsets from rest, and the joint offset is added here, so both writers must
    // take poses from this function. For the hip at walk key 1, 2 + 60 gives 62.
    Pose p = movement.animate(bone, key);
    p.x += bone.x;
    p.y += bone.y;
    return p;
}

std::string num(double value) {
    char buffer[40];
    // Nine significant digits are enough to read the same float back. Whole values get no decimal
    // point (60 prints as "60"), and a negated zero prints as "-0".
    std::snprintf(buffer, sizeof buffer, "%.9g", value);
    return buffer;
}

struct Matrix {
    float a, b, c, d, tx, ty;
};

Matrix matrixOf(float x, float y, float skewX, float skewY, float scaleX, float scaleY) {
    // With skewX = -turn and skewY = turn this is a plain counter-clockwise rotation with y up,
    // times the scales: a turn of 0.4 gives a = d = 0.921, b = 0.389, c = -0.389.
    return {scaleX * std::cos(skewY), scaleX * std::sin(skewY), scaleY * std::sin(skewX), scaleY * std::cos(skewX),
            x, y};
}

// t1, then t2.
Matrix concat(const Matrix& t1, const Matrix& t2) {
    return {t1.a * t2.a + t1.b * t2.c, t1.a * t2.b + t1.b * t2.d, t1.c * t2.a + t1.d * t2.c,
            t1.c * t2.b + t1.d * t2.d, t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

// The XML form's stored pose: position and skews (its scale is its own).
struct Stored {
    float x, y, skewX, skewY, scaleX, scaleY;
};

Stored decompose(const Matrix& m) {
    // Undoes matrixOf(): c and d are the sine and cosine of skewX, so atan2(d, c) is a quarter
    // turn minus skewX. Scales come back as lengths and so lose any sign. The angles come back
    // within one turn, each in its own range: for a turn of 2.6, skewY is 2.6 but skewX is 3.683,
    // which is -2.6 plus a full turn.
    return {m.tx, m.ty, -(std::atan2(m.d, m.c) - 1.5707964f), std::atan2(m.b, m.a),
            std::sqrt(m.a * m.a + m.b * m.b), std::sqrt(m.c * m.c + m.d * m.d)};
}

// --- parts --------------------------------------------------------------

struct PartShape {
    const char* name;
    int width, height;
    // Fractions of the size, y from the bottom. The upper arm's 0.9 of 24 leaves 21.6 pixels below
    // the joint, which meets the fore arm's joint at -22.
    float pivotX, pivotY;
    const char* fill;
};

const std::vector<PartShape>& partShapes() {
    static const std::vector<PartShape> list = {
        {"hip", 36, 20, 0.5f, 0.5f, "#5b6ee1"},       {"tail", 30, 8, 1.0f, 0.5f, "#e9a23b"},
        {"torso", 40, 48, 0.5f, 0.1f, "#5b6ee1"},     {"neck", 10, 10, 0.5f, 0.2f, "#f2c7a5"},
        {"scarf", 30, 12, 0.5f, 0.5f, "#d94b4b"},     {"head", 44, 40, 0.5f, 0.1f, "#f2c7a5"},
        {"hat", 40, 22, 0.5f, 0.2f, "#3c8d5a"},       {"upper_arm", 10, 24, 0.5f, 0.9f, "#5b6ee1"},
        {"fore_arm", 9, 22, 0.5f, 0.9f, "#f2c7a5"},   {"hand", 12, 12, 0.5f, 0.9f, "#f2c7a5"},
        {"hand_open", 16, 14, 0.5f, 0.9f, "#f2c7a5"}, {"thigh", 13, 28, 0.5f, 0.9f, "#39407a"},
        {"shin", 11, 26, 0.5f, 0.9f, "#39407a"},      {"foot", 20, 10, 0.3f, 0.8f, "#6b4a2e"},
    };
    return list;
}

std::string drawing(const PartShape& shape) {
    std::ostringstream svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << shape.width << "\" height=\"" << shape.height
        << "\" viewBox=\"0 0 " << shape.width << ' ' << shape.height << "\">";
    const double radius = std::min(shape.width, shape.height) / 2.5;
    // The one-pixel inset keeps the outline inside the picture, since half of its 1.5 width lies
    // outside the rectangle's edge.
    svg << "<rect x=\"1\" y=\"1\" width=\"" << shape.width - 2 << "\" height=\"" << shape.height - 2 << "\" rx=\""
        << radius << "\" fill=\"" << shape.fill << "\" stroke=\"#2b2b3a\" stroke-width=\"1.5\"/>";
    // The face and the buttons below are placed in fixed pixels for a 44 by 40 head and a 40 wide
    // torso, so they have to move if those sizes change.
    if (std::string(shape.name) == "head") {
        svg << "<circle cx=\"15\" cy=\"16\" r=\"3\" fill=\"#2b2b3a\"/><circle cx=\"29\" cy=\"16\" r=\"3\" "
               "fill=\"#2b2b3a\"/><path d=\"M16 28 Q22 33 28 28\" stroke=\"#2b2b3a\" stroke-width=\"2\" "
               "fill=\"none\"/>";
    }
    if (std::string(shape.name) == "torso") {
        svg << "<circle cx=\"20\" cy=\"18\" r=\"3\" fill=\"#f5d76e\"/><circle cx=\"20\" cy=\"30\" r=\"3\" "
               "fill=\"#f5d76e\"/>";
    }
    svg << "</svg>";
    return svg.str();
}

// The torso's collision outline, in its own pixels with y up from the pivot.
std::vector<std::pair<float, float>> torsoContour() {
    // Lies inside the torso picture, which with its pivot at (0.5, 0.1) of 40 by 48 spans -20 to
    // 20 across and -4.8 to 43.2 up.
    return {{-18, -2}, {18, -2}, {18, 40}, {-18, 40}};
}

// --- json (and the binary tree, which reads some members by position) ----

std::string jsonText(bool listSheet) {
    std::ostringstream out;
    out << "{\"content_scale\":1,\"armature_data\":[{\"kind\":\"armature\",\"version\":1.1,\"name\":\""
        << kArmatureName << "\",\"bone_data\":[";
    for (size_t i = 0; i < bones().size(); ++i) {
        const Bone& bone = bones()[i];
        out << (i ? "," : "") << "{\"name\":\"" << bone.name << "\"";
        if (*bone.parent) out << ",\"parent\":\"" << bone.parent << "\"";
        // The bone's own x and y stay 0 because the joint offset is already in every key frame.
        out << ",\"x\":0,\"y\":0,\"z\":" << bone.z << ",\"display_data\":[";
        for (size_t d = 0; d < bone.parts.size(); ++d) {
            out << (d ? "," : "") << "{\"name\":\"" << bone.parts[d]
                << ".png\",\"displayType\":0,\"skin_data\":[{\"x\":0,\"y\":0,\"cX\":1,\"cY\":1,\"kX\":0,\"kY\":0}]}";
        }
        out << "]}";
    }
    out << "]}],\"animation_data\":[{\"name\":\"" << kArmatureName << "\",\"mov_data\":[";
    for (size_t m = 0; m < movements().size(); ++m) {
        const Movement& movement = movements()[m];
        int total = 0;
        for (int d : movement.durations) total += d;
        out << (m ? "," : "") << "{\"name\":\"" << movement.name << "\",\"dr\":" << total
            << ",\"lp\":" << (movement.loop ? "true" : "false") << ",\"to\":" << movement.durationTo
            << ",\"drTW\":" << total << ",\"twE\":" << movement.easing << ",\"mov_bone_data\":[";
        for (size_t i = 0; i < bones().size(); ++i) {
            const Bone& bone = bones()[i];
            out << (i ? "," : "") << "{\"name\":\"" << bone.name << "\",\"dl\":"
                << num(is(bone, "hat") ? movement.delay : 0.0f) << ",\"frame_data\":[";
            // The frame at which the key starts, the running sum of the durations before it: 0, 8,
            // 16 for wave.
            int index = 0;
            for (size_t k = 0; k < movement.durations.size(); ++k) {
                const Pose p = framePose(movement, bone, int(k));
                const Extras e = movement.extras(bone, int(k));
                out << (k ? "," : "") << "{\"x\":" << num(p.x) << ",\"y\":" << num(p.y) << ",\"z\":" << bone.z
                    << ",\"kX\":" << num(-p.turn) << ",\"kY\":" << num(p.turn) << ",\"cX\":" << num(p.scaleX)
                    << ",\"cY\":" << num(p.scaleY) << ",\"fi\":" << index << ",\"twE\":" << movement.easing
                    << ",\"dI\":" << e.displayIndex;
                // The optional members come after the fixed ones, so leaving them out does not
                // shift the position of those before.
                if (!e.tween) out << ",\"tweenFrame\":false";
                if (e.event) out << ",\"evt\":\"" << e.event << "\"";
                if (e.alpha >= 0) out << ",\"color\":{\"a\":" << e.alpha << ",\"r\":255,\"g\":255,\"b\":255}";
                out << "}";
                index += movement.durations[k];
            }
            out << "]}";
        }
        out << "]}";
    }
    out << "]}],\"texture_data\":[";
    for (size_t i = 0; i < partShapes().size(); ++i) {
        const PartShape& part = partShapes()[i];
        out << (i ? "," : "") << "{\"name\":\"" << part.name << ".png\",\"width\":" << part.width
            << ",\"height\":" << part.height << ",\"pX\":" << num(part.pivotX) << ",\"pY\":" << num(part.pivotY)
            << ",\"contour_data\":[";
        if (std::string(part.name) == "torso") {
            // Stored last vertex first: the reader turns the list round.
            const auto contour = torsoContour();
            out << "{\"vertex\":[";
            // Counts down without the unsigned index wrapping: the test sees v before the
            // decrement, the body after it. It writes (-18, 40) first and (-18, -2) last.
            for (size_t v = contour.size(); v-- > 0;) {
                out << (v + 1 < contour.size() ? "," : "") << "{\"x\":" << num(contour[v].first)
                    << ",\"y\":" << num(contour[v].second) << "}";
            }
            out << "]}";
        }
        out << "]}";
    }
    out << "]";
    if (listSheet) out << ",\"config_file_path\":[\"" << kSheetName << ".png\"]";
    out << "}";
    return out.str();
}

// --- XML -----------------------------------------------------------------

std::string degrees(float radians) {
    return num(radians / kDegreesToRadians);
}

std::string xmlText() {
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<skeleton name=\"" << kArmatureName
        << "\" version=\"2.0\">\n<armatures>\n<armature name=\"" << kArmatureName << "\">\n";
    for (const Bone& bone : bones()) {
        out << "<b name=\"" << bone.name << "\"";
        if (*bone.parent) out << " parent=\"" << bone.parent << "\"";
        out << " z=\"" << bone.z << "\">";
        for (const char* part : bone.parts) out << "<d name=\"" << part << ".png\"/>";
        out << "</b>\n";
    }
    out << "</armature>\n</armatures>\n<animations>\n<animation name=\"" << kArmatureName << "\">\n";
    for (const Movement& movement : movements()) {
        int total = 0;
        for (int d : movement.durations) total += d;
        // The editor's in-and-out easing is its number 2.
        const int easing = movement.easing == 3 ? 2 : movement.easing;
        out << "<mov name=\"" << movement.name << "\" dr=\"" << total << "\" to=\"" << movement.durationTo
            << "\" drTW=\"" << total << "\" lp=\"" << (movement.loop ? 1 : 0) << "\" twE=\"" << easing << "\">\n";
        // Frames are stored in armature space, each made from its parent's
        // stored frame without the parent's scale, as the reader undoes it.
        std::vector<std::vector<Stored>> stored(bones().size());
        // Builds all stored frames from the root outwards. At walk key 0 the hip is at (0, 60), so
        // the left thigh lands at (-8, 56); its turn of 0.4 then carries the shin's offset (0,
        // -26) to about (2.1, 32.1).
        for (size_t i = 0; i < bones().size(); ++i) {
            const Bone& bone = bones()[i];
            const int parent = boneIndex(bone.parent);
            for (size_t k = 0; k < movement.durations.size(); ++k) {
                const Pose p = framePose(movement, bone, int(k));
                Matrix m = matrixOf(p.x, p.y, -p.turn, p.turn, p.scaleX, p.scaleY);
                if (parent >= 0) {
                    const Stored& up = stored[size_t(parent)][k];
                    m = concat(m, matrixOf(up.x, up.y, up.skewX, up.skewY, 1, 1));
                }
                stored[i].push_back(decompose(m));
            }
        }
        for (size_t i = 0; i < bones().size(); ++i) {
            const Bone& bone = bones()[i];
            const float delay = is(bone, "hat") ? movement.delay : 0.0f;
            // A delay above zero is stored with 1 added, so the hat's 0.25 in wave becomes 1.25;
            // zero stays 0.
            out << "<b name=\"" << bone.name << "\" sc=\"1\" dl=\"" << num(delay > 0 ? delay + 1 : delay) << "\">";
            for (size_t k = 0; k < movement.durations.size(); ++k) {
                const Stored& s = stored[i][k];
                const Extras e = movement.extras(bone, int(k));
                // Turning y downwards negates y and the sense of rotation, so an unskewed bone has
                // equal kX and kY: the left thigh at walk key 0 gets y -56 and about -22.92
                // degrees for both.
                out << "<f engine_x=\"" << num(s.x) << "\" engine_y=\"" << num(-s.y) << "\" kX=\""
                    << degrees(s.skewX) << "\" kY=\"" << degrees(-s.skewY) << "\" cX=\"" << num(s.scaleX)
                    << "\" cY=\"" << num(s.scaleY) << "\" z=\"" << bone.z << "\" dr=\"" << movement.durations[k]
                    << "\" dI=\"" << e.displayIndex << "\" twE=\"" << easing << "\"";
                if (!e.tween) out << " tweenFrame=\"false\"";
                if (e.event) out << " evt=\"" << e.event << "\"";
                // The frame's tag is still open here, because a colour is a child element; without
                // one the tag closes itself.
                if (e.alpha >= 0) {
                    out << "><colorTransform a=\"" << e.alpha
                        << "\" r=\"255\" g=\"255\" b=\"255\" aM=\"0\" rM=\"0\" gM=\"0\" bM=\"0\"/></f>";
                } else {
                    out << "/>";
                }
            }
            out << "</b>\n";
        }
        out << "</mov>\n";
    }
    out << "</animation>\n</animations>\n<TextureAtlas name=\"" << kSheetName << "\">\n";
    // Flipping y puts the torso's pivot at 20 across and about 43.2 down, from 0.5 of 40 and 0.9
    // of 48.
    for (const PartShape& part : partShapes()) {
        // Pivots in pixels, y from the top.
        out << "<SubTexture name=\"" << part.name << ".png\" engine_pX=\"" << num(part.pivotX * part.width)
            << "\" engine_pY=\"" << num((1.0f - part.pivotY) * part.height) << "\" width=\"" << part.width
            << "\" height=\"" << part.height << "\">";
        if (std::string(part.name) == "torso") {
            out << "<con>";
            // Vertices keep their listed order here, unlike in the JSON, and only y changes sign.
            for (const auto& v : torsoContour()) {
                out << "<con_vt x=\"" << num(v.first) << "\" y=\"" << num(-v.second) << "\"/>";
            }
            out << "</con>";
        }
        out << "</SubTexture>\n";
    }
    out << "</TextureAtlas>\n</skeleton>\n";
    return out.str();
}

} // namespace

std::vector<Part> characterParts() {
    std::vector<Part> parts;
    for (const PartShape& shape : partShapes()) {
        // The ".png" name is the key that ties a picture to the display and texture entries in the
        // files, so the suffix must match the one the writers add.
        parts.push_back({std::string(shape.name) + ".png", shape.width, shape.height, shape.pivotX, shape.pivotY,
                         drawing(shape)});
    }
    return parts;
}

std::string characterJson(bool listSheet) {
    return jsonText(listSheet);
}

std::string characterXml() {
    return xmlText();
}

std::vector<uint8_t> characterBinary(bool listSheet, bool compress) {
    // Packs the exact text characterJson() returns, so the order of members in jsonText() also
    // decides the layout of the binary tree.
    return editor_files::binaryJsonFromText(jsonText(listSheet), compress);
}

} // namespace armature_files
