/*
 * Declares the GLSL texts of the built-in shaders as constant C strings, split into vertex and
 * fragment stages. Including it adds no storage, since each string is defined elsewhere. As other
 * text is placed in front of each source, a source can't begin with its own #version line, which
 * GLSL allows only before everything but comments and white space.
 */
#pragma once

// Sources of the built-in shader stages. Each is compiled behind the
// precision line and the built-in uniform header of GLProgram, so the
// matrices and samplers named "ENG_..." need no declaration here.
namespace engine {
namespace shaders {

// Vertex stages.
extern const char* const positionUColorVert;
// A const pointer at namespace scope has internal linkage by default. The extern gives it external
// linkage, so the definition must see this declaration or repeat the extern, or linking fails.
extern const char* const positionColorVert;
extern const char* const positionColorTexAsPointsizeVert;
extern const char* const positionTextureVert;
extern const char* const positionTextureColorVert;
extern const char* const positionTextureColorNoMVPVert;
extern const char* const positionLengthTextureColorVert;
extern const char* const positionTexture3DVert;
extern const char* const skinPositionTexture3DVert;
extern const char* const positionNormalTexture3DVert;
extern const char* const skinPositionNormalTexture3DVert;
extern const char* const particle3DVert;
extern const char* const skyboxVert;
extern const char* const terrainVert;
extern const char* const cameraClearVert;
extern const char* const layerRadialGradientVert;

// Fragment stages.
extern const char* const positionColorFrag;
// A varying read by a fragment stage must be declared with the same type in the vertex stage it is
// linked with, so changing one means checking its partners.
extern const char* const positionTextureFrag;
extern const char* const positionTextureA8ColorFrag;
extern const char* const positionTextureColorFrag;
extern const char* const positionTextureColorAlphaTestFrag;
extern const char* const positionTextureUColorFrag;
extern const char* const positionLengthTextureColorFrag;
extern const char* const uiGrayScaleFrag;
extern const char* const labelDistanceFieldNormalFrag;
extern const char* const labelDistanceFieldGlowFrag;
extern const char* const labelNormalFrag;
extern const char* const labelOutlineFrag;
extern const char* const color3DFrag;
extern const char* const colorTexture3DFrag;
extern const char* const colorNormal3DFrag;
extern const char* const colorNormalTexture3DFrag;
extern const char* const particleTexture3DFrag;
extern const char* const particleColor3DFrag;
extern const char* const skyboxFrag;
extern const char* const terrainFrag;
extern const char* const cameraClearFrag;
extern const char* const etc1AlphaPositionTextureColorFrag;
extern const char* const etc1AlphaPositionTextureGrayFrag;
extern const char* const layerRadialGradientFrag;

} // namespace shaders
} // namespace engine
