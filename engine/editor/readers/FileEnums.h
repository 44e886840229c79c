#pragma once

// Private to the readers' sources: enum properties taken from editor files
// (scene files, the older JSON export and its binary form). A file stores
// such a property as a bare integer; one that names none of the enum's
// values becomes the reader's default for that property, with a log line,
// so no widget is handed a value its type does not have.
//
// Depends on the widget headers for the enums themselves (their rows are
// below the readers'); the log line is written in FileEnums.cpp.

#include "engine/foundation/FontDefinition.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutParameter.h"
#include "engine/ui/ListView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/TabControl.h"
#include "engine/ui/Widget.h"

#include <type_traits>

namespace editor {

// The first and the last value of each enum the readers read from files;
// every value between them is named. An enum without a row here cannot be
// read through enumFromFile.
template <class E> struct FileEnumRange;

#define EDITOR_FILE_ENUM_RANGE(E, FIRST, LAST)                                                               \
    template <> struct FileEnumRange<E> {                                                                    \
        static constexpr E first = E::FIRST;                                                                 \
        static constexpr E last = E::LAST;                                                                   \
    }

EDITOR_FILE_ENUM_RANGE(engine::TextHAlignment, LEFT, RIGHT);
EDITOR_FILE_ENUM_RANGE(engine::TextVAlignment, TOP, BOTTOM);
EDITOR_FILE_ENUM_RANGE(engine::ui::LoadingBar::Direction, LEFT, RIGHT);
EDITOR_FILE_ENUM_RANGE(engine::ui::ScrollView::Direction, NONE, BOTH);
EDITOR_FILE_ENUM_RANGE(engine::ui::ListView::Gravity, LEFT, CENTER_VERTICAL);
EDITOR_FILE_ENUM_RANGE(engine::ui::Layout::Type, ABSOLUTE, RELATIVE);
EDITOR_FILE_ENUM_RANGE(engine::ui::Layout::BackGroundColorType, NONE, GRADIENT);
EDITOR_FILE_ENUM_RANGE(engine::ui::Widget::SizeType, ABSOLUTE, PERCENT);
EDITOR_FILE_ENUM_RANGE(engine::ui::Widget::PositionType, ABSOLUTE, PERCENT);
EDITOR_FILE_ENUM_RANGE(engine::ui::LinearLayoutParameter::LinearGravity, NONE, CENTER_HORIZONTAL);
EDITOR_FILE_ENUM_RANGE(engine::ui::RelativeLayoutParameter::RelativeAlign, NONE, LOCATION_BELOW_RIGHTALIGN);
EDITOR_FILE_ENUM_RANGE(engine::ui::TabControl::Dock, TOP, RIGHT);

#undef EDITOR_FILE_ENUM_RANGE

// Logs that reader met value for property, which names nothing, and used
// fallback instead.
void logEnumOutOfRange(const char* reader, const char* property, long long value, long long fallback);

// The enum value a file's integer names, or fallback (the reader's default
// for that property) with a log line naming reader and property.
template <class E> E enumFromFile(long long value, E fallback, const char* reader, const char* property) {
    using Underlying = std::underlying_type_t<E>;
    constexpr long long first = static_cast<Underlying>(FileEnumRange<E>::first);
    constexpr long long last = static_cast<Underlying>(FileEnumRange<E>::last);
    if (value >= first && value <= last) {
        return static_cast<E>(static_cast<Underlying>(value));
    }
    logEnumOutOfRange(reader, property, value, static_cast<Underlying>(fallback));
    return fallback;
}

} // namespace editor
