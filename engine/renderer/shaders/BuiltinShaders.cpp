/*
 * Holds the GLSL ES source of the renderer's built-in vertex and fragment stages as C string
 * constants. A program joins one vertex stage to one fragment stage, and the two meet only through
 * varyings of the same name, so a fragment stage needs a vertex stage that writes every varying it
 * reads. The skinned and the lit stages share code through macros whose string literals the C++
 * compiler joins in front of each main(). The matrices, the ENG_Texture samplers and the
 * MAX_..._LIGHT_NUM counts are used but not declared in the strings, so whatever compiles them
 * must put those declarations first. Both lit stages of a program must be compiled with the same
 * light counts and the same USE_NORMAL_MAPPING setting, since these decide which varyings exist
 * and how long their arrays are.
 */
#include "engine/renderer/shaders/BuiltinShaders.h"

// GLSL ES 1.00. Varying names shared between stages: v_fragmentColor (the
// colour), v_texCoord (the texture coordinate), v_normal, v_position and the
// per-light vectors of the lit stages.

namespace engine {
namespace shaders {

// ---------------------------------------------------------------------------
// Vertex stages

const char* const positionUColorVert = R"(
attribute vec4 a_position;
uniform vec4 u_color;
uniform float u_pointSize;

varying lowp vec4 v_fragmentColor;

void main()
{
    gl_Position = ENG_MVPMatrix * a_position;
    gl_PointSize = u_pointSize;
    v_fragmentColor = u_color;
}
)";

// The vertex colour goes through unchanged and is interpolated across the primitive, so whether
// its rgb is already multiplied by alpha has to agree with the blend function of the draw. The
// lowp qualifier suffices for colours because it covers at least -2 to 2. Nothing writes
// gl_PointSize, which leaves the size of a point undefined: draw points with a stage that sets it.
// With no texture coordinate handed on, this stage fits only fragment stages that do without one,
// such as positionColorFrag.
const char* const positionColorVert = R"(
attribute vec4 a_position;
attribute vec4 a_color;

varying lowp vec4 v_fragmentColor;

void main()
{
    gl_Position = ENG_MVPMatrix * a_position;
    v_fragmentColor = a_color;
}
)";

// Takes the point size from the x of the texture coordinate, so each point can have its own size
// without a further attribute; the y is ignored. The colour leaves premultiplied: with a_color (1,
// 0.5, 0, 0.8) and u_alpha 0.5, alpha is 0.4 and the output is (0.4, 0.2, 0, 0.4). A draw
// therefore needs a blend function for premultiplied colours, with a source factor of one. u_alpha
// fades the whole batch without touching the vertices, and since a uniform starts at 0, nothing
// shows until it is set.
const char* const positionColorTexAsPointsizeVert = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform float u_alpha;

varying vec4 v_fragmentColor;

void main()
{
    gl_Position = ENG_MVPMatrix * a_position;
    gl_PointSize = a_texCoord.x;
    float alpha = a_color.a * u_alpha;
    v_fragmentColor = vec4(a_color.rgb * alpha, alpha);
}
)";

// Hands on no colour, so it fits fragment stages that take their tint from a uniform or have none,
// such as positionTextureUColorFrag and positionTextureFrag. The coordinate is mediump because
// lowp guarantees only steps of 1/256 and a range of -2 to 2, too coarse to address single texels
// of a larger texture and too short for coordinates that repeat it many times. The v coordinate is
// kept as given, while the 3D stages flip it.
const char* const positionTextureVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

varying mediump vec2 v_texCoord;

void main()
{
    gl_Position = ENG_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
}
)";

// Supplies both v_fragmentColor and v_texCoord, which is what the tinted sprite, grey, label and
// split-alpha fragment stages below read, so one vertex layout serves them all. Position goes
// through the full model-view-projection matrix, so the vertices are in the space that matrix
// starts from; vertices already moved to eye space need the variant that follows. The colour is
// not multiplied by its alpha here, so any premultiplying must be done before the vertices are
// filled.
const char* const positionTextureColorVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;

void main()
{
    gl_Position = ENG_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// The vertices arrive already in eye space: only the projection is applied.
const char* const positionTextureColorNoMVPVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;

void main()
{
    gl_Position = ENG_PMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// "a_texcoord" is deliberately not one of the fixed attribute names: users
// look its location up by name.
const char* const positionLengthTextureColorVert = R"(
precision lowp float;

attribute mediump vec4 a_position;
attribute mediump vec2 a_texcoord;
attribute mediump vec4 a_color;
uniform float u_alpha;

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    float alpha = a_color.a * u_alpha;
    v_fragmentColor = vec4(a_color.rgb * alpha, alpha);
    v_texCoord = a_texcoord;
    gl_Position = ENG_MVPMatrix * a_position;
}
)";

// Turns the v coordinate over, so a v of 0.25 samples at 0.75 and model data counting v from the
// opposite edge meets the right row of the image. Coordinates outside 0 to 1 are flipped by the
// same formula: 1.25 becomes -0.25, which a repeating texture reads as 0.75. a_position is a vec4,
// and when the buffer gives only three components GL fills in w as 1, which lets the matrix's
// translation take effect.
const char* const positionTexture3DVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

varying vec2 v_texCoord;

void main()
{
    gl_Position = ENG_MVPMatrix * a_position;
    v_texCoord = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
}
)";

// Skinning: up to four joint influences; the rows of a joint j are
// u_matrixPalette[3j .. 3j + 2]. A later influence counts only while every
// earlier one has a positive weight.
#define ENGINE_SKINNING_SOURCE                                                                               \
    "const int SKINNING_JOINT_COUNT = 60;\n"                                                                 \
    "uniform vec4 u_matrixPalette[SKINNING_JOINT_COUNT * 3];\n"                                              \
    "\n"                                                                                                     \
    "void addJoint(float jointIndex, float weight, inout vec4 row0, inout vec4 row1, inout vec4 row2)\n"     \
    "{\n"                                                                                                    \
    "    int first = int(jointIndex) * 3;\n"                                                                 \
    "    row0 += u_matrixPalette[first] * weight;\n"                                                         \
    "    row1 += u_matrixPalette[first + 1] * weight;\n"                                                     \
    "    row2 += u_matrixPalette[first + 2] * weight;\n"                                                     \
    "}\n"                                                                                                    \
    "\n"                                                                                                     \
    "void skinRows(out vec4 row0, out vec4 row1, out vec4 row2)\n"                                           \
    "{\n"                                                                                                    \
    "    row0 = vec4(0.0);\n"                                                                                \
    "    row1 = vec4(0.0);\n"                                                                                \
    "    row2 = vec4(0.0);\n"                                                                                \
    "    addJoint(a_blendIndex[0], a_blendWeight[0], row0, row1, row2);\n"                                   \
    "    if (a_blendWeight[1] > 0.0) {\n"                                                                    \
    "        addJoint(a_blendIndex[1], a_blendWeight[1], row0, row1, row2);\n"                               \
    "        if (a_blendWeight[2] > 0.0) {\n"                                                                \
    "            addJoint(a_blendIndex[2], a_blendWeight[2], row0, row1, row2);\n"                           \
    "            if (a_blendWeight[3] > 0.0) {\n"                                                            \
    "                addJoint(a_blendIndex[3], a_blendWeight[3], row0, row1, row2);\n"                       \
    "            }\n"                                                                                        \
    "        }\n"                                                                                            \
    "    }\n"                                                                                                \
    "}\n"                                                                                                    \
    "\n"                                                                                                     \
    "vec3 skinVector(vec4 v, vec4 row0, vec4 row1, vec4 row2)\n"                                             \
    "{\n"                                                                                                    \
    "    return vec3(dot(v, row0), dot(v, row1), dot(v, row2));\n"                                           \
    "}\n"

// The blend attributes are declared ahead of ENGINE_SKINNING_SOURCE because its functions read
// them, and GLSL needs a name declared before use. skinRows blends the palette rows first, and the
// vertex is then transformed once; its w of 1 lets the fourth element of each row act as the
// translation. Weights are not normalised, so they should sum to 1. With weights 0.5, 0, 0.5 the
// third influence is skipped and the position comes out at half strength. Joint 2 uses rows 6 to
// 8; the highest valid joint is 59, at rows 177 to 179.
const char* const skinPositionTexture3DVert = "attribute vec3 a_position;\n"
                                              "attribute vec4 a_blendWeight;\n"
                                              "attribute vec4 a_blendIndex;\n"
                                              "attribute vec2 a_texCoord;\n"
                                              "\n"
                                              "varying vec2 v_texCoord;\n"
                                              "\n" ENGINE_SKINNING_SOURCE R"(
void main()
{
    vec4 row0;
    vec4 row1;
    vec4 row2;
    skinRows(row0, row1, row2);
    vec4 position = vec4(skinVector(vec4(a_position, 1.0), row0, row1, row2), 1.0);
    gl_Position = ENG_MVPMatrix * position;
    v_texCoord = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
}
)";

// Declarations shared by the two lit vertex stages. Light positions and
// directions are in eye space; with normal mapping every light vector is
// handed on in tangent space.
#define ENGINE_LIT_VERTEX_DECLARATIONS                                                                       \
    "#if (MAX_DIRECTIONAL_LIGHT_NUM > 0) && defined(USE_NORMAL_MAPPING)\n"                                   \
    "uniform vec3 u_DirLightSourceDirection[MAX_DIRECTIONAL_LIGHT_NUM];\n"                                   \
    "varying vec3 v_dirLightDirection[MAX_DIRECTIONAL_LIGHT_NUM];\n"                                         \
    "#endif\n"                                                                                               \
    "#if (MAX_POINT_LIGHT_NUM > 0)\n"                                                                        \
    "uniform vec3 u_PointLightSourcePosition[MAX_POINT_LIGHT_NUM];\n"                                        \
    "varying vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];\n"                                     \
    "#endif\n"                                                                                               \
    "#if (MAX_SPOT_LIGHT_NUM > 0)\n"                                                                         \
    "uniform vec3 u_SpotLightSourcePosition[MAX_SPOT_LIGHT_NUM];\n"                                          \
    "varying vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];\n"                                       \
    "#ifdef USE_NORMAL_MAPPING\n"                                                                            \
    "uniform vec3 u_SpotLightSourceDirection[MAX_SPOT_LIGHT_NUM];\n"                                         \
    "varying vec3 v_spotLightDirection[MAX_SPOT_LIGHT_NUM];\n"                                               \
    "#endif\n"                                                                                               \
    "#endif\n"                                                                                               \
    "#if (MAX_DIRECTIONAL_LIGHT_NUM > 0) || (MAX_POINT_LIGHT_NUM > 0) || (MAX_SPOT_LIGHT_NUM > 0)\n"         \
    "#define ENGINE_HAS_LIGHTS 1\n"                                                                          \
    "#endif\n"                                                                                               \
    "#if defined(ENGINE_HAS_LIGHTS) && !defined(USE_NORMAL_MAPPING)\n"                                       \
    "varying vec3 v_normal;\n"                                                                               \
    "#endif\n"                                                                                               \
    "varying vec2 v_texCoord;\n"                                                                             \
    "\n"                                                                                                     \
    "vec3 toTangentSpace(vec3 v, vec3 t, vec3 b, vec3 n)\n"                                                  \
    "{\n"                                                                                                    \
    "    return vec3(dot(t, v), dot(b, v), dot(n, v));\n"                                                    \
    "}\n"                                                                                                    \
    "\n"                                                                                                     \
    "void passLights(vec4 eyePosition, vec3 normal, vec3 tangent, vec3 binormal)\n"                          \
    "{\n"                                                                                                    \
    "#ifdef USE_NORMAL_MAPPING\n"                                                                            \
    "    vec3 t = normalize(ENG_NormalMatrix * tangent);\n"                                                  \
    "    vec3 b = normalize(ENG_NormalMatrix * binormal);\n"                                                 \
    "    vec3 n = normalize(ENG_NormalMatrix * normal);\n"                                                   \
    "#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)\n"                                                                  \
    "    for (int i = 0; i < MAX_DIRECTIONAL_LIGHT_NUM; ++i) {\n"                                            \
    "        v_dirLightDirection[i] = toTangentSpace(u_DirLightSourceDirection[i], t, b, n);\n"              \
    "    }\n"                                                                                                \
    "#endif\n"                                                                                               \
    "#if (MAX_POINT_LIGHT_NUM > 0)\n"                                                                        \
    "    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i) {\n"                                                  \
    "        vec3 toLight = u_PointLightSourcePosition[i] - eyePosition.xyz;\n"                              \
    "        v_vertexToPointLightDirection[i] = toTangentSpace(toLight, t, b, n);\n"                         \
    "    }\n"                                                                                                \
    "#endif\n"                                                                                               \
    "#if (MAX_SPOT_LIGHT_NUM > 0)\n"                                                                         \
    "    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i) {\n"                                                   \
    "        vec3 toLight = u_SpotLightSourcePosition[i] - eyePosition.xyz;\n"                               \
    "        v_vertexToSpotLightDirection[i] = toTangentSpace(toLight, t, b, n);\n"                          \
    "        v_spotLightDirection[i] = toTangentSpace(u_SpotLightSourceDirection[i], t, b, n);\n"            \
    "    }\n"                                                                                                \
    "#endif\n"                                                                                               \
    "#else\n"                                                                                                \
    "#if (MAX_POINT_LIGHT_NUM > 0)\n"                                                                        \
    "    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i) {\n"                                                  \
    "        v_vertexToPointLightDirection[i] = u_PointLightSourcePosition[i] - eyePosition.xyz;\n"          \
    "    }\n"                                                                                                \
    "#endif\n"                                                                                               \
    "#if (MAX_SPOT_LIGHT_NUM > 0)\n"                                                                         \
    "    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i) {\n"                                                   \
    "        v_vertexToSpotLightDirection[i] = u_SpotLightSourcePosition[i] - eyePosition.xyz;\n"            \
    "    }\n"                                                                                                \
    "#endif\n"                                                                                               \
    "#ifdef ENGINE_HAS_LIGHTS\n"                                                                             \
    "    v_normal = ENG_NormalMatrix * normal;\n"                                                            \
    "#endif\n"                                                                                               \
    "#endif\n"                                                                                               \
    "}\n"

// The eye-space position is computed once and used twice, for the vectors to the lights and for
// the projection. Those vectors stay unnormalised because the fragment stage needs their length
// for the range falloff: a light at (0, 0, -5) and a vertex at (0, 0, -8) give (0, 0, 3). With
// normal mapping the dot products in toTangentSpace keep that length only while tangent, binormal
// and normal are at right angles. Without it the two zero vectors are mere placeholders, since
// that branch of passLights never reads them.
const char* const positionNormalTexture3DVert = "attribute vec4 a_position;\n"
                                                "attribute vec2 a_texCoord;\n"
                                                "attribute vec3 a_normal;\n"
                                                "#ifdef USE_NORMAL_MAPPING\n"
                                                "attribute vec3 a_tangent;\n"
                                                "attribute vec3 a_binormal;\n"
                                                "#endif\n"
                                                "\n" ENGINE_LIT_VERTEX_DECLARATIONS R"(
void main()
{
    vec4 eyePosition = ENG_MVMatrix * a_position;
#ifdef USE_NORMAL_MAPPING
    passLights(eyePosition, a_normal, a_tangent, a_binormal);
#else
    passLights(eyePosition, a_normal, vec3(0.0), vec3(0.0));
#endif
    v_texCoord = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
    gl_Position = ENG_PMatrix * eyePosition;
}
)";

// Skinning comes first and the model-view matrix second, so the palette must yield positions in
// the space that matrix expects. Normal, tangent and binormal use a w of 0, which drops the
// translation part of each row. They go through the same rows as the position, which keeps them
// perpendicular as long as joints rotate or scale evenly. The lit declarations must precede main()
// because they define ENGINE_HAS_LIGHTS. When no light is compiled in, the vectors are not skinned
// and passLights is not called; position and texture coordinate are still written.
const char* const skinPositionNormalTexture3DVert =
    "attribute vec3 a_position;\n"
    "attribute vec4 a_blendWeight;\n"
    "attribute vec4 a_blendIndex;\n"
    "attribute vec2 a_texCoord;\n"
    "attribute vec3 a_normal;\n"
    "#ifdef USE_NORMAL_MAPPING\n"
    "attribute vec3 a_tangent;\n"
    "attribute vec3 a_binormal;\n"
    "#endif\n"
    "\n" ENGINE_SKINNING_SOURCE ENGINE_LIT_VERTEX_DECLARATIONS R"(
void main()
{
    vec4 row0;
    vec4 row1;
    vec4 row2;
    skinRows(row0, row1, row2);
    vec4 position = vec4(skinVector(vec4(a_position, 1.0), row0, row1, row2), 1.0);
    vec4 eyePosition = ENG_MVMatrix * position;
#ifdef ENGINE_HAS_LIGHTS
    vec3 normal = skinVector(vec4(a_normal, 0.0), row0, row1, row2);
#ifdef USE_NORMAL_MAPPING
    vec3 tangent = skinVector(vec4(a_tangent, 0.0), row0, row1, row2);
    vec3 binormal = skinVector(vec4(a_binormal, 0.0), row0, row1, row2);
    passLights(eyePosition, normal, tangent, binormal);
#else
    passLights(eyePosition, normal, vec3(0.0), vec3(0.0));
#endif
#endif
    v_texCoord = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
    gl_Position = ENG_PMatrix * eyePosition;
}
)";

// Applies only the projection, so the particle corners must already be in eye space, for instance
// when they were turned to face the camera on the CPU. Applying the view again would move them
// twice. It differs from positionTextureColorNoMVPVert in flipping v, as the other 3D stages do,
// so the same quad data would show its image upside down if the two were exchanged. Both particle
// fragment stages below read what it writes.
const char* const particle3DVert = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    v_fragmentColor = a_color;
    v_texCoord = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
    gl_Position = ENG_PMatrix * a_position;
}
)";

// Every vertex lands on the far plane; the camera rotation turns the cube's
// corner into the direction looked up in the sky's cube map.
const char* const skyboxVert = R"(
attribute vec3 a_position;
uniform mat4 u_cameraRot;

varying vec3 v_reflect;

void main()
{
    vec4 direction = u_cameraRot * vec4(a_position, 1.0);
    v_reflect = direction.xyz;
    gl_Position = vec4(a_position.x, a_position.y, 1.0, 1.0);
}
)";

// The normal is passed on without any matrix, so it stays in the space of the mesh, and the
// u_lightDir that terrainFrag compares it with must be given in that same space. Turning the
// terrain through its model matrix does not turn the shading with it. The coordinate is neither
// flipped nor scaled here: the fragment stage uses it as it is for the alpha map and the light
// map, and multiplies it by a detail size for each layer.
const char* const terrainVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec3 a_normal;

varying mediump vec2 v_texCoord;
varying mediump vec3 v_normal;

void main()
{
    gl_Position = ENG_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
    v_normal = a_normal;
}
)";

// No matrix: the quad is given in clip space and placed at the wanted depth.
const char* const cameraClearVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
uniform float depth;

varying vec2 v_texCoord;
varying vec4 v_fragmentColor;

void main()
{
    gl_Position = vec4(a_position.x, a_position.y, depth, 1.0);
    v_texCoord = a_texCoord;
    v_fragmentColor = a_color;
}
)";

// Passes the untransformed position on, so the fragment stage measures distance in the units of
// the vertices rather than in pixels. The centre and radius uniforms must use that same space. The
// gradient then scales, rotates and moves with the layer, because the matrix affects only
// gl_Position. A circle under a non-uniform scale accordingly shows as an ellipse.
const char* const layerRadialGradientVert = R"(
attribute vec4 a_position;

varying lowp vec4 v_position;

void main()
{
    gl_Position = ENG_MVPMatrix * a_position;
    v_position = a_position;
}
)";

// ---------------------------------------------------------------------------
// Fragment stages

const char* const positionColorFrag = R"(
precision lowp float;

varying vec4 v_fragmentColor;

void main()
{
    gl_FragColor = v_fragmentColor;
}
)";

// Outputs the texel as it is, so the blend function has to match the texture: a premultiplied
// image needs a source factor of one, a plain one needs source alpha. The varying's own mediump
// overrides the lowp default, which is enough for the colour but not for the coordinate. To tint
// or fade the image, use one of the stages with a colour, as there is nothing to set here.
const char* const positionTextureFrag = R"(
precision lowp float;

varying mediump vec2 v_texCoord;

void main()
{
    gl_FragColor = texture2D(ENG_Texture0, v_texCoord);
}
)";

// Alpha-only textures: the colour comes from the vertices.
const char* const positionTextureA8ColorFrag = R"(
precision lowp float;

varying vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;

void main()
{
    gl_FragColor = vec4(v_fragmentColor.rgb, v_fragmentColor.a * texture2D(ENG_Texture0, v_texCoord).a);
}
)";

// Multiplies tint and texel component by component. If both are premultiplied, so is the product:
// tint (0.5, 0.5, 0.5, 0.5) and texel (0.8, 0.4, 0, 1) give (0.4, 0.2, 0, 0.5). With a
// premultiplied texture, a fade must therefore lower the tint's rgb together with its alpha;
// lowering alpha alone leaves the colour too bright for its coverage.
const char* const positionTextureColorFrag = R"(
precision lowp float;

varying vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;

void main()
{
    gl_FragColor = v_fragmentColor * texture2D(ENG_Texture0, v_texCoord);
}
)";

// Tests the alpha of the texture alone, before the tint, so fading a sprite through its vertex
// colour never changes which pixels are dropped. The comparison includes equality: at a threshold
// of 0.5 a texel of exactly 0.5 is dropped, at 0 only fully transparent ones are, and at 1 nothing
// is left. A discarded fragment writes neither depth nor stencil, which lets the shape of an image
// serve as a mask. The threshold is a uniform declared here, so it must be set on the program;
// until then it is 0.
const char* const positionTextureColorAlphaTestFrag = R"(
precision lowp float;

varying vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform float ENG_alpha_value;

void main()
{
    vec4 texColor = texture2D(ENG_Texture0, v_texCoord);
    if (texColor.a <= ENG_alpha_value) {
        discard;
    }
    gl_FragColor = texColor * v_fragmentColor;
}
)";

// Takes a single colour for the whole draw from a uniform, so it pairs with positionTextureVert
// and needs no colour attribute. Sprites of different colours cannot share one draw call with it.
// A uniform holds zero after linking, so everything comes out as transparent black until u_color
// is set. As with a vertex tint, the colour must be premultiplied if the texture is.
const char* const positionTextureUColorFrag = R"(
precision lowp float;

uniform vec4 u_color;
varying mediump vec2 v_texCoord;

void main()
{
    gl_FragColor = texture2D(ENG_Texture0, v_texCoord) * u_color;
}
)";

// Only the inside of the unit circle of the texture coordinate is drawn.
const char* const positionLengthTextureColorFrag = R"(
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    gl_FragColor = v_fragmentColor * step(0.0, 1.0 - length(v_texCoord));
}
)";

// Tints first and then reduces the result to a weighted sum, so the tint affects the brightness
// but leaves no hue. The weights add up to 1, which keeps white at 1 and black at 0, while pure
// red becomes 0.2126 and pure green 0.7152. Alpha passes through untouched. Because the sum is
// linear, a premultiplied colour stays correctly premultiplied, with grey no greater than alpha,
// and the blend function need not change when a widget switches to this stage.
const char* const uiGrayScaleFrag = R"(
precision mediump float;

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    vec4 c = v_fragmentColor * texture2D(ENG_Texture0, v_texCoord);
    float grey = 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
    gl_FragColor = vec4(grey, grey, grey, c.a);
}
)";

const char* const labelDistanceFieldNormalFrag = R"(
precision lowp float;

varying vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform vec4 u_textColor;

void main()
{
    float dist = texture2D(ENG_Texture0, v_texCoord).a;
    float width = 0.04;
    float alpha = smoothstep(0.5 - width, 0.5 + width, dist) * u_textColor.a;
    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, alpha);
}
)";

// Mixes text and glow in one pass. alpha is the glyph itself, with its edge at distance 0.5. The
// square root makes the glow reach further out: it starts where the distance is 0.25, whose root
// is 0.5. At 0.36 the root is 0.6, so glow is about 0.10 while alpha is still 0, and the pixel
// shows the effect colour faintly. From 0.54 inwards alpha is 1 and only the text colour counts.
// Taking the larger of the two keeps the weaker glow value from thinning the glyph's body.
const char* const labelDistanceFieldGlowFrag = R"(
precision lowp float;

varying vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform vec4 u_effectColor;
uniform vec4 u_textColor;

void main()
{
    float dist = texture2D(ENG_Texture0, v_texCoord).a;
    float alpha = smoothstep(0.46, 0.54, dist);
    float glow = smoothstep(0.5, 1.0, sqrt(dist));
    vec4 color = u_effectColor * (1.0 - alpha) + u_textColor * alpha;
    gl_FragColor = v_fragmentColor * vec4(color.rgb, max(alpha, glow) * color.a);
}
)";

// The glyph texture's alpha is plain coverage and only scales the output alpha; the rgb stays at
// full strength, so blending must use source alpha. Coverage 0.5, a text alpha of 0.8 and a vertex
// alpha of 0.5 give 0.2. Keeping the text colour in a uniform apart from the vertex colour lets a
// label change it without refilling its vertices, while the vertex colour still carries a tint or
// fade for single letters.
const char* const labelNormalFrag = R"(
precision lowp float;

varying vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform vec4 u_textColor;

void main()
{
    gl_FragColor = v_fragmentColor *
                   vec4(u_textColor.rgb, u_textColor.a * texture2D(ENG_Texture0, v_texCoord).a);
}
)";

// The glyph texture holds the font in alpha and the outline in red.
// Effect type 0 draws the text, 1 the outline, anything else the shadow.
const char* const labelOutlineFrag = R"(
precision lowp float;

varying vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform vec4 u_effectColor;
uniform vec4 u_textColor;
uniform lowp int u_effectType;

void main()
{
    vec4 texel = texture2D(ENG_Texture0, v_texCoord);
    float fontAlpha = texel.a;
    float outlineAlpha = texel.r;
    if (u_effectType == 0) {
        gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, u_textColor.a * fontAlpha);
    } else if (u_effectType == 1) {
        gl_FragColor = v_fragmentColor *
                       vec4(u_effectColor.rgb, u_effectColor.a * outlineAlpha * (1.0 - fontAlpha));
    } else {
        gl_FragColor = v_fragmentColor * vec4(u_effectColor.rgb, u_effectColor.a * outlineAlpha);
    }
}
)";

// Reads no varying, so it links with any of the vertex stages here, skinned or not; whatever they
// hand on is ignored. It sets no default float precision, which GLSL ES requires in a fragment
// stage, so one has to come from the text placed in front of it. The same holds for the other
// fragment stages without a precision line.
const char* const color3DFrag = R"(
uniform vec4 u_color;

void main()
{
    gl_FragColor = u_color;
}
)";

// The unlit textured stage for meshes, meant for a vertex stage that writes only v_texCoord, such
// as positionTexture3DVert or skinPositionTexture3DVert. Those have already flipped v, so flipping
// it again here would turn the image over. The alpha is the product of texture and uniform, so a
// mesh can be faded through u_color alone if its texture is not premultiplied.
const char* const colorTexture3DFrag = R"(
varying vec2 v_texCoord;
uniform vec4 u_color;

void main()
{
    gl_FragColor = texture2D(ENG_Texture0, v_texCoord) * u_color;
}
)";

// Lighting shared by the two lit fragment stages: ambient plus the diffuse
// term of every directional, point and spot light.
#define ENGINE_LIT_FRAGMENT_SOURCE                                                                           \
    "#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)\n"                                                                  \
    "uniform vec3 u_DirLightSourceColor[MAX_DIRECTIONAL_LIGHT_NUM];\n"                                       \
    "#ifdef USE_NORMAL_MAPPING\n"                                                                            \
    "varying vec3 v_dirLightDirection[MAX_DIRECTIONAL_LIGHT_NUM];\n"                                         \
    "#else\n"                                                                                                \
    "uniform vec3 u_DirLightSourceDirection[MAX_DIRECTIONAL_LIGHT_NUM];\n"                                   \
    "#endif\n"                                                                                               \
    "#endif\n"                                                                                               \
    "#if (MAX_POINT_LIGHT_NUM > 0)\n"                                                                        \
    "uniform vec3 u_PointLightSourceColor[MAX_POINT_LIGHT_NUM];\n"                                           \
    "uniform float u_PointLightSourceRangeInverse[MAX_POINT_LIGHT_NUM];\n"                                   \
    "varying vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];\n"                                     \
    "#endif\n"                                                                                               \
    "#if (MAX_SPOT_LIGHT_NUM > 0)\n"                                                                         \
    "uniform vec3 u_SpotLightSourceColor[MAX_SPOT_LIGHT_NUM];\n"                                             \
    "uniform float u_SpotLightSourceInnerAngleCos[MAX_SPOT_LIGHT_NUM];\n"                                    \
    "uniform float u_SpotLightSourceOuterAngleCos[MAX_SPOT_LIGHT_NUM];\n"                                    \
    "uniform float u_SpotLightSourceRangeInverse[MAX_SPOT_LIGHT_NUM];\n"                                     \
    "varying vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];\n"                                       \
    "#ifdef USE_NORMAL_MAPPING\n"                                                                            \
    "varying vec3 v_spotLightDirection[MAX_SPOT_LIGHT_NUM];\n"                                               \
    "#else\n"                                                                                                \
    "uniform vec3 u_SpotLightSourceDirection[MAX_SPOT_LIGHT_NUM];\n"                                         \
    "#endif\n"                                                                                               \
    "#endif\n"                                                                                               \
    "#if (MAX_DIRECTIONAL_LIGHT_NUM > 0) || (MAX_POINT_LIGHT_NUM > 0) || (MAX_SPOT_LIGHT_NUM > 0)\n"         \
    "#define ENGINE_HAS_LIGHTS 1\n"                                                                          \
    "#endif\n"                                                                                               \
    "#if defined(ENGINE_HAS_LIGHTS) && !defined(USE_NORMAL_MAPPING)\n"                                       \
    "varying vec3 v_normal;\n"                                                                               \
    "#endif\n"                                                                                               \
    "#if defined(ENGINE_HAS_LIGHTS) && defined(USE_NORMAL_MAPPING)\n"                                        \
    "uniform sampler2D u_normalTex;\n"                                                                       \
    "#endif\n"                                                                                               \
    "uniform vec3 u_AmbientLightSourceColor;\n"                                                              \
    "uniform vec4 u_color;\n"                                                                                \
    "varying vec2 v_texCoord;\n"                                                                             \
    "\n"                                                                                                     \
    "vec3 diffuseLight(vec3 normal, vec3 lightDirection, vec3 lightColor, float attenuation)\n"              \
    "{\n"                                                                                                    \
    "    return lightColor * max(dot(normal, lightDirection), 0.0) * attenuation;\n"                         \
    "}\n"                                                                                                    \
    "\n"                                                                                                     \
    "vec4 lighting()\n"                                                                                      \
    "{\n"                                                                                                    \
    "    vec4 sum = vec4(u_AmbientLightSourceColor, 1.0);\n"                                                 \
    "#ifdef ENGINE_HAS_LIGHTS\n"                                                                             \
    "#ifdef USE_NORMAL_MAPPING\n"                                                                            \
    "    vec3 normal = normalize(2.0 * texture2D(u_normalTex, v_texCoord).xyz - 1.0);\n"                     \
    "#else\n"                                                                                                \
    "    vec3 normal = normalize(v_normal);\n"                                                               \
    "#endif\n"                                                                                               \
    "#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)\n"                                                                  \
    "    for (int i = 0; i < MAX_DIRECTIONAL_LIGHT_NUM; ++i) {\n"                                            \
    "#ifdef USE_NORMAL_MAPPING\n"                                                                            \
    "        vec3 direction = normalize(v_dirLightDirection[i] * 2.0);\n"                                    \
    "#else\n"                                                                                                \
    "        vec3 direction = normalize(u_DirLightSourceDirection[i] * 2.0);\n"                              \
    "#endif\n"                                                                                               \
    "        sum.rgb += diffuseLight(normal, -direction, u_DirLightSourceColor[i], 1.0);\n"                  \
    "    }\n"                                                                                                \
    "#endif\n"                                                                                               \
    "#if (MAX_POINT_LIGHT_NUM > 0)\n"                                                                        \
    "    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i) {\n"                                                  \
    "        vec3 toLight = v_vertexToPointLightDirection[i];\n"                                             \
    "        vec3 scaled = toLight * u_PointLightSourceRangeInverse[i];\n"                                   \
    "        float attenuation = clamp(1.0 - dot(scaled, scaled), 0.0, 1.0);\n"                              \
    "        sum.rgb += diffuseLight(normal, normalize(toLight), u_PointLightSourceColor[i], "               \
    "attenuation);\n"                                                                                        \
    "    }\n"                                                                                                \
    "#endif\n"                                                                                               \
    "#if (MAX_SPOT_LIGHT_NUM > 0)\n"                                                                         \
    "    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i) {\n"                                                   \
    "        vec3 toLight = v_vertexToSpotLightDirection[i];\n"                                              \
    "        vec3 scaled = toLight * u_SpotLightSourceRangeInverse[i];\n"                                    \
    "        float attenuation = clamp(1.0 - dot(scaled, scaled), 0.0, 1.0);\n"                              \
    "        vec3 toLightUnit = normalize(toLight);\n"                                                       \
    "#ifdef USE_NORMAL_MAPPING\n"                                                                            \
    "        vec3 spotDirection = normalize(v_spotLightDirection[i] * 2.0);\n"                               \
    "#else\n"                                                                                                \
    "        vec3 spotDirection = normalize(u_SpotLightSourceDirection[i] * 2.0);\n"                         \
    "#endif\n"                                                                                               \
    "        float angleCos = dot(spotDirection, -toLightUnit);\n"                                           \
    "        attenuation = clamp(attenuation * smoothstep(u_SpotLightSourceOuterAngleCos[i],\n"              \
    "                                                     u_SpotLightSourceInnerAngleCos[i], angleCos),\n"   \
    "                            0.0, 1.0);\n"                                                               \
    "        sum.rgb += diffuseLight(normal, toLightUnit, u_SpotLightSourceColor[i], attenuation);\n"        \
    "    }\n"                                                                                                \
    "#endif\n"                                                                                               \
    "#endif\n"                                                                                               \
    "    return sum;\n"                                                                                      \
    "}\n"

const char* const colorNormal3DFrag = ENGINE_LIT_FRAGMENT_SOURCE R"(
void main()
{
#ifdef ENGINE_HAS_LIGHTS
    gl_FragColor = u_color * lighting();
#else
    gl_FragColor = u_color;
#endif
}
)";

// With normal mapping, the base texture and the normal map share one coordinate, and map values of
// 0 to 1 are unpacked to -1 to 1, so 0.5 means no tilt on that axis. Spot light limits are
// cosines, so the outer one must be the smaller: outer 0.8 and inner 0.9 give half strength at
// 0.85, and equal values leave smoothstep undefined. Light directions point from the light towards
// the scene, hence the minus signs before they are compared with the normal or with the vector to
// the light.
const char* const colorNormalTexture3DFrag = ENGINE_LIT_FRAGMENT_SOURCE R"(
void main()
{
#ifdef ENGINE_HAS_LIGHTS
    gl_FragColor = texture2D(ENG_Texture0, v_texCoord) * u_color * lighting();
#else
    gl_FragColor = texture2D(ENG_Texture0, v_texCoord) * u_color;
#endif
}
)";

// Multiplies three sources: the image, the colour of the single particle interpolated over its
// quad, and u_color for the whole draw. Fading the entire system thus needs only the uniform,
// while each particle keeps its own life-cycle colour. If any of the three has an alpha of 0 the
// output alpha is 0, but the rgb stays as it is, so additive blending that ignores alpha still
// shows the particle.
const char* const particleTexture3DFrag = R"(
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_color;

void main()
{
    gl_FragColor = texture2D(ENG_Texture0, v_texCoord) * v_fragmentColor * u_color;
}
)";

// The counterpart of the textured particle stage for particles without an image. It samples
// nothing, so no texture has to be bound, and each quad is filled to its corners with the
// interpolated colour. It works with the same particle3DVert and the same vertex layout, so a
// renderer can switch between the two programs without rebuilding its buffers.
const char* const particleColor3DFrag = R"(
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_color;

void main()
{
    gl_FragColor = v_fragmentColor * u_color;
}
)";

// The direction needs no normalising: a cube lookup picks the face by the largest component and
// divides by it, so (2, 1, 0) and (4, 2, 0) read the same texel. Since skyboxVert puts each vertex
// at depth 1, the same value a depth buffer is normally cleared to, the depth test must accept
// equal depths or the sky vanishes. Drawn after opaque objects, it then fills only the pixels they
// left open.
const char* const skyboxFrag = R"(
varying vec3 v_reflect;
uniform samplerCube u_Env;
uniform vec4 u_color;

void main()
{
    gl_FragColor = textureCube(u_Env, v_reflect) * u_color;
}
)";

// Terrain: a base texture, or four detail layers blended by an alpha map,
// lit by an optional light map and one directional light.
const char* const terrainFrag = R"(
precision mediump float;

uniform lowp int u_has_alpha;
uniform lowp int u_has_light_map;
uniform sampler2D u_alphaMap;
uniform sampler2D u_texture0;
uniform sampler2D u_texture1;
uniform sampler2D u_texture2;
uniform sampler2D u_texture3;
uniform sampler2D u_lightMap;
uniform float u_detailSize[4];
uniform vec3 u_lightDir;
uniform vec3 u_color;

varying vec2 v_texCoord;
varying vec3 v_normal;

void main()
{
    vec4 light = vec4(1.0);
    if (u_has_light_map > 0) {
        light = texture2D(u_lightMap, v_texCoord);
    }
    float factor = dot(-u_lightDir, v_normal);
    if (u_has_alpha <= 0) {
        gl_FragColor = texture2D(u_texture0, v_texCoord) * light * factor;
    } else {
        vec4 blend = texture2D(u_alphaMap, v_texCoord);
        vec4 color = texture2D(u_texture0, v_texCoord * u_detailSize[0]) * blend.r +
                     texture2D(u_texture1, v_texCoord * u_detailSize[1]) * blend.g +
                     texture2D(u_texture2, v_texCoord * u_detailSize[2]) * blend.b +
                     texture2D(u_texture3, v_texCoord * u_detailSize[3]) * (1.0 - blend.a);
        gl_FragColor = vec4(color.rgb * light.rgb * factor, 1.0);
    }
}
)";

// Overwrites a region by drawing a quad instead of calling glClear, so the draw's state decides
// what is really cleared. With blending off the colour replaces the old one, alpha included. For
// the depth given to cameraClearVert to replace what is stored, the depth test has to be enabled
// with a function that always passes and with depth writes on, because GL writes no depth while
// the test is disabled.
const char* const cameraClearFrag = R"(
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    gl_FragColor = v_fragmentColor;
}
)";

// The alpha comes from the red channel of a second texture; the colour is
// premultiplied by it.
const char* const etc1AlphaPositionTextureColorFrag = R"(
precision mediump float;

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    vec4 texColor = vec4(texture2D(ENG_Texture0, v_texCoord).rgb, texture2D(ENG_Texture1, v_texCoord).r);
    texColor.rgb *= texColor.a;
    gl_FragColor = v_fragmentColor * texColor;
}
)";

// Like the stage above, it joins colour and alpha from two textures, which must have the same
// layout because one coordinate samples both. The premultiplied and tinted colour is then reduced
// to grey, and since that sum is linear the result is still premultiplied: a red texel with mask
// 0.5 and a white tint becomes (0.5, 0, 0, 0.5) and then grey 0.1063 with alpha 0.5. Blending must
// use a source factor of one, as for the coloured version.
const char* const etc1AlphaPositionTextureGrayFrag = R"(
precision mediump float;

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    vec4 texColor = vec4(texture2D(ENG_Texture0, v_texCoord).rgb, texture2D(ENG_Texture1, v_texCoord).r);
    texColor.rgb *= texColor.a;
    texColor = v_fragmentColor * texColor;
    float grey = 0.2126 * texColor.r + 0.7152 * texColor.g + 0.0722 * texColor.b;
    gl_FragColor = vec4(grey, grey, grey, texColor.a);
}
)";

// Distance is measured as a share of the radius, so d is 0 at the centre and 1 on the rim;
// u_radius must be above 0. Up to u_expand the start colour is solid, and the rest blends to the
// end colour. With radius 100, u_expand 0.2 and a distance of 60, d is 0.6 and the mix is 0.4 /
// 0.8, or halfway. Testing u_expand first keeps the division from meeting zero: at u_expand 1 the
// whole disc takes the first branch. Outside the rim, transparent black is written rather than
// discarded, so depth and stencil writes still happen there.
const char* const layerRadialGradientFrag = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif

uniform vec4 u_startColor;
uniform vec4 u_endColor;
uniform vec2 u_center;
uniform float u_radius;
uniform float u_expand;

varying vec4 v_position;

void main()
{
    float d = distance(v_position.xy, u_center) / u_radius;
    if (d <= 1.0) {
        if (d <= u_expand) {
            gl_FragColor = u_startColor;
        } else {
            gl_FragColor = mix(u_startColor, u_endColor, (d - u_expand) / (1.0 - u_expand));
        }
    } else {
        gl_FragColor = vec4(0.0);
    }
}
)";

} // namespace shaders
} // namespace engine
