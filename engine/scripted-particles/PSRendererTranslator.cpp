/*
 * Turns one parsed renderer object of a particle script into a live renderer and hands it to the
 * enclosing technique. translate takes the technique's material, derives a texture path from it,
 * creates the kind the type word names and, for billboards, beams and ribbon trails, feeds the
 * body's properties one by one to that kind's apply function. These functions call a setter only
 * when the value could be read, so an unknown word or unreadable value leaves the option as it
 * was. The parent object must be translated first, because its context is the technique that
 * receives the result.
 */
#include "engine/scripted-particles/PSRendererTranslator.h"

#include "engine/foundation/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/scripted-particles/PSMaterial.h"
#include "engine/scripted-particles/PSParticleSystem3D.h"
#include "engine/scripted-particles/PSBeamRender.h"
#include "engine/scripted-particles/PSRender.h"
#include "engine/scripted-particles/PSRibbonTrailRender.h"
#include "engine/scripted-particles/PSShapeRenders.h"
#include "engine/scripted-particles/PSScriptTokens.h"

namespace engine {

namespace {

// A word of the list sets the value to its position; another word changes nothing.
template <class Enum, size_t N>
bool readChoice(PSScriptCompiler* compiler, const PSPropertyAbstractNode* property, const size_t (&words)[N],
                Enum* out) {
    // The output is written only on a match, so a caller may pass an uninitialised variable and
    // must use it only when this returns true.
    std::string word;
    if (!PSScriptTranslator::readWord(compiler, property, &word)) {
        return false;
    }
    for (size_t i = 0; i < N; ++i) {
        if (isKeyword(word, words[i])) {
            *out = static_cast<Enum>(i);
            return true;
        }
    }
    return false;
}

void applyBillboardProperty(PSScriptCompiler* compiler, PSParticle3DQuadRender* quad,
                            const PSPropertyAbstractNode* property) {
    using Quad = PSParticle3DQuadRender;
    const std::string& name = property->name;
    if (isKeyword(name, TOKEN_BILLBOARD_TYPE)) {
        // The list must keep the order of the BillboardType enumerators, since readChoice casts
        // the position: TOKEN_ORIENTED_SELF stands at index 2 and becomes the enumerator of value
        // 2.
        static const size_t kTypes[] = {
            TOKEN_POINT,          TOKEN_ORIENTED_COMMON,      TOKEN_ORIENTED_SELF,
            TOKEN_ORIENTED_SHAPE, TOKEN_PERPENDICULAR_COMMON, TOKEN_PERPENDICULAR_SELF};
        Quad::BillboardType type;
        if (readChoice(compiler, property, kTypes, &type)) quad->setBillboardType(type);
    } else if (isKeyword(name, TOKEN_BILLBOARD_ORIGIN)) {
        // Row by row from the top left, three to a row, which has to match BillboardOrigin:
        // TOKEN_CENTER is found at index 4, so it sets the origin whose value is 4.
        static const size_t kOrigins[] = {TOKEN_TOP_LEFT,    TOKEN_TOP_CENTER,    TOKEN_TOP_RIGHT,
                                          TOKEN_CENTER_LEFT, TOKEN_CENTER,        TOKEN_CENTER_RIGHT,
                                          TOKEN_BOTTOM_LEFT, TOKEN_BOTTOM_CENTER, TOKEN_BOTTOM_RIGHT};
        Quad::BillboardOrigin origin;
        if (readChoice(compiler, property, kOrigins, &origin)) quad->setOrigin(origin);
    } else if (isKeyword(name, TOKEN_BILLBOARD_ROTATION_TYPE)) {
        static const size_t kRotations[] = {TOKEN_TEXCOORD, TOKEN_VERTEX};
        Quad::BillboardRotationType rotation;
        if (readChoice(compiler, property, kRotations, &rotation)) quad->setRotationType(rotation);
    } else if (isKeyword(name, TOKEN_COMMON_DIRECTION) || isKeyword(name, TOKEN_COMMON_UP_VECTOR)) {
        Vec3 vector;
        if (PSScriptTranslator::readVector3(compiler, property, &vector)) {
            if (isKeyword(name, TOKEN_COMMON_DIRECTION)) {
                quad->setCommonDirection(vector);
            } else {
                quad->setCommonUpVector(vector);
            }
        }
    } else if (isKeyword(name, TOKEN_TEXTURE_COORDS_ROWS) || isKeyword(name, TOKEN_TEXTURE_COORDS_COLUMNS)) {
        unsigned int count = 0;
        if (PSScriptTranslator::readUInt(compiler, property, &count)) {
            // Only the low 16 bits are passed on, as the setters get an unsigned short: 12 stays
            // 12, while 65538 arrives as 2.
            auto low = static_cast<unsigned short>(count & 0xFFFFu);
            if (isKeyword(name, TOKEN_TEXTURE_COORDS_ROWS)) {
                quad->setTextureCoordsRows(low);
            } else {
                quad->setTextureCoordsColumns(low);
            }
        }
    }
}

// Lets one option answer to several script words, such as a general one and one with the
// renderer's prefix: TOKEN_MAX_ELEMENTS and TOKEN_BEAM_MAX_ELEMENTS both reach setMaxChainElements
// on a beam.
bool named(const std::string& name, std::initializer_list<size_t> tokens) {
    for (size_t token : tokens) {
        if (isKeyword(name, token)) {
            return true;
        }
    }
    return false;
}

void applyBeamProperty(PSScriptCompiler* compiler, PSBeamRender* beam, const PSPropertyAbstractNode* property) {
    const std::string& name = property->name;
    float real = 0.0f;
    unsigned int count = 0;
    bool flag = false;
    if (named(name, {TOKEN_UPDATE_INTERVAL, TOKEN_BEAM_UPDATE_INTERVAL})) {
        if (PSScriptTranslator::readReal(compiler, property, &real)) beam->setUpdateInterval(real);
    } else if (named(name, {TOKEN_BEAM_DEVIATION})) {
        if (PSScriptTranslator::readReal(compiler, property, &real)) beam->setDeviation(real);
    } else if (named(name, {TOKEN_NUMBER_OF_SEGMENTS, TOKEN_BEAM_NUMBER_SEGMENTS})) {
        if (PSScriptTranslator::readUInt(compiler, property, &count)) beam->setNumberOfSegments(count);
    } else if (named(name, {TOKEN_BEAM_JUMP_SEGMENTS})) {
        if (PSScriptTranslator::readBool(compiler, property, &flag)) beam->setJump(flag);
    } else if (named(name, {TOKEN_BEAM_TEXCOORD_DIRECTION})) {
        // The order has to follow TexCoordDirection: TOKEN_TCD_U gives value 0 and TOKEN_TCD_V
        // value 1.
        static const size_t kDirections[] = {TOKEN_TCD_U, TOKEN_TCD_V};
        PSBillboardChain::TexCoordDirection direction;
        if (readChoice(compiler, property, kDirections, &direction)) beam->setTexCoordDirection(direction);
    } else if (named(name, {TOKEN_USE_VERTEX_COLOURS, TOKEN_BEAM_VERTEX_COLOURS})) {
        if (PSScriptTranslator::readBool(compiler, property, &flag)) beam->setUseVertexColours(flag);
    } else if (named(name, {TOKEN_MAX_ELEMENTS, TOKEN_BEAM_MAX_ELEMENTS})) {
        if (PSScriptTranslator::readUInt(compiler, property, &count)) beam->setMaxChainElements(count);
    }
}

void applyRibbonTrailProperty(PSScriptCompiler* compiler, PSRibbonTrailRender* trail,
                              const PSPropertyAbstractNode* property) {
    const std::string& name = property->name;
    float real = 0.0f;
    unsigned int count = 0;
    bool flag = false;
    Vec4 colour;
    if (named(name, {TOKEN_USE_VERTEX_COLOURS, TOKEN_RIBBONTRAIL_VERTEX_COLOURS})) {
        if (PSScriptTranslator::readBool(compiler, property, &flag)) trail->setUseVertexColours(flag);
    } else if (named(name, {TOKEN_MAX_ELEMENTS, TOKEN_RIBBONTRAIL_MAX_ELEMENTS})) {
        if (PSScriptTranslator::readUInt(compiler, property, &count)) trail->setMaxChainElements(count);
    } else if (named(name, {TOKEN_RIBBONTRAIL_LENGTH})) {
        if (PSScriptTranslator::readReal(compiler, property, &real)) trail->setTrailLength(real);
    } else if (named(name, {TOKEN_RIBBONTRAIL_WIDTH})) {
        if (PSScriptTranslator::readReal(compiler, property, &real)) trail->setTrailWidth(real);
    } else if (named(name, {TOKEN_RANDOM_INITIAL_COLOUR, TOKEN_RIBBONTRAIL_RANDOM_INITIAL_COLOUR})) {
        if (PSScriptTranslator::readBool(compiler, property, &flag)) trail->setRandomInitialColour(flag);
    } else if (named(name, {TOKEN_INITIAL_COLOUR, TOKEN_RIBBONTRAIL_INITIAL_COLOUR})) {
        // Starts from the trail's present colour, so a component that the reader leaves untouched
        // keeps its value instead of taking whatever the local variable held.
        colour = trail->getInitialColour();
        if (PSScriptTranslator::readColour(compiler, property, &colour)) trail->setInitialColour(colour);
    } else if (named(name, {TOKEN_COLOUR_CHANGE, TOKEN_RIBBONTRAIL_COLOUR_CHANGE})) {
        colour = trail->getColourChange();
        if (PSScriptTranslator::readColour(compiler, property, &colour)) trail->setColourChange(colour);
    }
}

} // namespace

std::string PSRendererTranslator::modelFileFor(const std::string& meshName) {
    // The cut keeps the dot itself: in ship.mesh it is at index 4, so substr takes 5 characters,
    // "ship.", and the suffix completes it. With several dots only the last part is replaced, so
    // ship.big.mesh gives ship.big.m3b.
    const auto dot = meshName.find_last_of('.');
    return (dot == std::string::npos ? std::string() : meshName.substr(0, dot + 1)) + "m3b";
}

std::string PSRendererTranslator::textureFileFor(const std::string& scriptFile,
                                                 const std::string& materialTexture) {
    // Two folder levels are needed to step sideways. For particles/scripts/fire.pu the script
    // folder is particles/scripts, the slash above it is at index 9, and the result begins with
    // particles/textures/. For scripts/fire.pu there is no slash above, so the path begins with
    // plain textures/, as it does for a script without a folder.
    std::string folder = "textures/";
    auto slash = scriptFile.find_last_of('/');
    if (slash != std::string::npos) {
        std::string scriptFolder = scriptFile.substr(0, slash);
        auto above = scriptFolder.find_last_of('/');
        if (above != std::string::npos) {
            folder = scriptFolder.substr(0, above + 1) + "textures/";
        }
    }
    return folder + materialTexture;
}

void PSRendererTranslator::translate(PSScriptCompiler* compiler, PSAbstractNode* node) {
    renderer = nullptr;
    if (node == nullptr || node->type != PSAbstractNodeType::OBJECT) {
        return;
    }
    auto* object = static_cast<PSObjectAbstractNode*>(node);
    // Cleared before the checks that follow, so that an early return cannot leave a renderer from
    // an earlier translation in the context.
    object->context = nullptr;
    if (object->parent == nullptr || object->parent->context == nullptr) {
        return;
    }
    // The cast is unchecked: it relies on the parent object being a technique whose translator
    // stored a PSParticleSystem3D as its context.
    auto* technique = static_cast<PSParticleSystem3D*>(object->parent->context);
    // The material is looked up now, so the technique's material name has to be set before its
    // renderer object is translated. A null result still allows a renderer, but one without
    // texture or material settings.
    PSMaterial* material = PSMaterialLibrary::getInstance()->getMaterial(technique->getMaterialName());

    std::string textureFile;
    if (material != nullptr && !material->textureFile.empty()) {
        // The texture name comes from a material file: it stays inside the textures folder.
        if (FileUtils::leavesResourceRoot(material->textureFile)) {
            log("particle material %s: texture %s leads outside the textures folder; drawn untextured",
                material->name.c_str(), material->textureFile.c_str());
        } else {
            textureFile = textureFileFor(object->file, material->textureFile);
        }
    }

    // For a script line such as renderer Billboard the compiler stores renderer as the object's
    // class and Billboard as its name, so the name is the type word.
    const std::string& type = object->name;
    // Runs a function over the direct properties in script order and skips other children, such as
    // nested objects. When an option is given twice, the later readable value is set last.
    auto eachProperty = [object](auto apply) {
        for (PSAbstractNode* child : object->children) {
            if (child->type == PSAbstractNodeType::PROPERTY) {
                apply(static_cast<PSPropertyAbstractNode*>(child));
            }
        }
    };
    if (type == "Billboard") {
        PSParticle3DQuadRender* quad = PSParticle3DQuadRender::create(textureFile);
        if (quad != nullptr) {
            eachProperty([&](PSPropertyAbstractNode* property) { applyBillboardProperty(compiler, quad, property); });
        }
        renderer = quad;
    } else if (type == "Entity") {
        // Each mesh name makes a model renderer that replaces the one before.
        eachProperty([&](PSPropertyAbstractNode* property) {
            // Without a readable mesh name no model is created, and the technique gets no renderer
            // from this object.
            std::string mesh;
            if (isKeyword(property->name, TOKEN_MESH_NAME) && readWord(compiler, property, &mesh)) {
                renderer = PSParticle3DModelRender::create(modelFileFor(mesh), textureFile);
            }
        });
    } else if (type == "Box") {
        renderer = PSParticle3DBoxRender::create(textureFile);
    } else if (type == "Sphere") {
        renderer = PSSphereRender::create(textureFile);
    } else if (type == "Beam") {
        PSBeamRender* beam = PSBeamRender::create(textureFile);
        if (beam != nullptr) {
            eachProperty([&](PSPropertyAbstractNode* property) { applyBeamProperty(compiler, beam, property); });
        }
        renderer = beam;
    } else if (type == "RibbonTrail") {
        PSRibbonTrailRender* trail = PSRibbonTrailRender::create(textureFile);
        if (trail != nullptr) {
            eachProperty(
                [&](PSPropertyAbstractNode* property) { applyRibbonTrailProperty(compiler, trail, property); });
        }
        renderer = trail;
    }

    if (renderer != nullptr) {
        if (material != nullptr) {
            renderer->setDepthTest(material->depthTest);
            renderer->setDepthWrite(material->depthWrite);
            renderer->setBlendFunc(material->blendFunc);
            renderer->setTypeName(type);
        }
        technique->setRender(renderer);
    }
    // Set even when nothing was made: an unknown type word leaves null here, and setRender has not
    // been called on the technique.
    object->context = renderer;
    renderer = nullptr;
}

} // namespace engine
