/*
 * Carries a draw callback as a render command: the constructor tags the type, init sets the global
 * order, and execute runs the callback when one is set.
 */
#include "engine/renderer/CustomCommand.h"

namespace engine {

CustomCommand::CustomCommand() {
    _type = Type::CUSTOM_COMMAND;
}

CustomCommand::~CustomCommand() = default;

void CustomCommand::init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags) {
    RenderCommand::init(globalZOrder, modelViewTransform, flags);
}

void CustomCommand::init(float globalZOrder) {
    _globalOrder = globalZOrder;
}

void CustomCommand::execute() {
    if (drawCallback) {
        drawCallback();
    }
}

} // namespace engine
