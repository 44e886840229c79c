#include "engine/scripted-particles/PSRendererTranslator.h"

#include "engine/foundation/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/scripted-particles/PSMaterial.h"
#include "engine/scripted-particles/PSParticleSystem3D.h"
#include "engine/scripted-particles/PSRender.h"
#include "engine/scripted-particles/PSScriptTokens.h"

namespace engine {

namespace {

// A word of the list sets the value to its position; another word changes nothing.
template <class Enum, size_t N>
bool readChoice(PSScriptCompiler* compiler, const PSPropertyAbstractNode* property, const size_t (&words)[N],
                Enum* out) {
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
        static const size_t kTypes[] = {
            TOKEN_POINT,          TOKEN_ORIENTED_COMMON,      TOKEN_ORIENTED_SELF,
            TOKEN_ORIENTED_SHAPE, TOKEN_PERPENDICULAR_COMMON, TOKEN_PERPENDICULAR_SELF};
        Quad::BillboardType type;
        if (readChoice(compiler, property, kTypes, &type)) quad->setBillboardType(type);
    } else if (isKeyword(name, TOKEN_BILLBOARD_ORIGIN)) {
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
            auto low = static_cast<unsigned short>(count & 0xFFFFu);
            if (isKeyword(name, TOKEN_TEXTURE_COORDS_ROWS)) {
                quad->setTextureCoordsRows(low);
            } else {
                quad->setTextureCoordsColumns(low);
            }
        }
    }
}

} // namespace

std::string PSRendererTranslator::textureFileFor(const std::string& scriptFile,
                                                 const std::string& materialTexture) {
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
    object->context = nullptr;
    if (object->parent == nullptr || object->parent->context == nullptr) {
        return;
    }
    auto* technique = static_cast<PSParticleSystem3D*>(object->parent->context);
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

    const std::string& type = object->name;
    if (type == "Billboard") {
        PSParticle3DQuadRender* quad = PSParticle3DQuadRender::create(textureFile);
        if (quad != nullptr) {
            for (PSAbstractNode* child : object->children) {
                if (child->type == PSAbstractNodeType::PROPERTY) {
                    applyBillboardProperty(compiler, quad, static_cast<PSPropertyAbstractNode*>(child));
                }
            }
        }
        renderer = quad;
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
    object->context = renderer;
    renderer = nullptr;
}

} // namespace engine
