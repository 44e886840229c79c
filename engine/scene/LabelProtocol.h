#pragma once

#include <string>

namespace engine {

// What every text node answers: its UTF-8 text.
class LabelProtocol {
public:
    virtual ~LabelProtocol() {}
    virtual void setString(const std::string& label) = 0;
    virtual const std::string& getString() const = 0;
};

} // namespace engine
