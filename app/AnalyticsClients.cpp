/*
 * Records what each analytics client is told in memory and, when the shared file sink is on,
 * appends it as one JSON line. A recorder call updates its own state, then passes a small
 * line-building function to emit, which runs it only if the sink is enabled. Personal values are
 * replaced while the line is built, so the in-memory records keep the originals. The sink opens
 * its file at the first write, starts a new one at the size cap and guards its writes with a
 * mutex. It begins switched off, so applySetting must run before anything reaches the file.
 */
#include "app/AnalyticsClients.h"

#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "game/base/AnalyticsConstants.h"
#include "game/base/CrashReportLog.h"
#include "game/base/Json.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace appanalytics {

const char* const kRedacted = "<redacted>";

// --- the file ---------------------------------------------------------------------------

// Kept word for word: scripts read the file by these names.
const char* const AnalyticsFileSink::SETTING_KEY = "analyticsLogToFile";
// write() cuts this name off the end of path() to find the folder, so path() must keep ending with
// it.
const char* const AnalyticsFileSink::FILE_NAME = "analytics.jsonl";
const char* const AnalyticsFileSink::ROTATED_FILE_NAME = "analytics.1.jsonl";

AnalyticsFileSink::AnalyticsFileSink(std::string folder, size_t cap)
    : _folder(std::move(folder)), _cap(cap) {}

AnalyticsFileSink::~AnalyticsFileSink() {
    // Takes no lock, so no other thread may still be writing when the sink is destroyed.
    close();
}

void AnalyticsFileSink::applySetting() {
    // The flag changes first, so later writes return early; closing under the lock then waits for
    // a write in progress to finish with the file.
    _on = engine::UserDefault::getInstance()->getBoolForKey(SETTING_KEY, false);
    if (!_on) {
        std::lock_guard<std::mutex> lock(_mutex);
        close();
    }
}

std::string AnalyticsFileSink::path() const {
    const std::string folder =
        _folder.empty() ? engine::FileUtils::getInstance()->getWritablePath() : _folder;
    // Joined without a separator: "logs/" gives "logs/analytics.jsonl", while "logs" would give
    // "logsanalytics.jsonl".
    return folder + FILE_NAME;
}

bool AnalyticsFileSink::open() {
    // Called with the mutex held. O_APPEND keeps earlier runs' lines, O_NOFOLLOW refuses a
    // symbolic link in the file's place, and O_CLOEXEC keeps the descriptor out of programs
    // started by exec.
    const int fd = ::open(path().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    struct stat info = {};
    // A file left by an older run keeps no wider mode than a new one.
    if (::fchmod(fd, 0600) != 0 || ::fstat(fd, &info) != 0 || !(_file = ::fdopen(fd, "a"))) {
        ::close(fd);
        // fdopen is tried last, so on each of these failures the descriptor has no stream owning
        // it and had to be closed directly. After success, fclose closes it.
        return false;
    }
    // What is already in the file counts towards the cap, so the limit holds across runs.
    _size = static_cast<size_t>(info.st_size);
    return true;
}

void AnalyticsFileSink::close() {
    // May be called with no file open; resetting the pointer makes the next write open one again.
    if (_file) std::fclose(_file);
    _file = nullptr;
}

void AnalyticsFileSink::write(const std::string& object) {
    // Checked before the line is built or the lock taken, so a disabled sink costs little.
    if (!_on) return;
    const std::string line = object + "\n";
    std::lock_guard<std::mutex> lock(_mutex);
    // If the file can't be opened this line is dropped, and the next write tries again.
    if (!_file && !open()) return;
    // With a cap of 100 and 80 bytes written, a 30-byte line makes 110 and starts a new file; at
    // 70 it makes exactly 100 and still fits. An empty file is never rotated, so a line longer
    // than the cap is written whole instead of causing a pointless rename.
    if (_size > 0 && _size + line.size() > _cap) {
        close();
        const std::string current = path();
        const std::string rotated =
            current.substr(0, current.size() - std::string(FILE_NAME).size()) + ROTATED_FILE_NAME;
        // Closed before the rename, as the open stream would otherwise follow the renamed file.
        // Should the rename fail, open() takes up the same file with its real size and the line is
        // still appended.
        std::rename(current.c_str(), rotated.c_str());
        if (!open()) return;
    }
    if (std::fwrite(line.data(), 1, line.size(), _file) == line.size()) _size += line.size();
    // Flushed under the lock for every line, so a later crash of the process does not lose lines
    // held in the stream's buffer.
    std::fflush(_file);
}

// --- JSON lines -------------------------------------------------------------------------

namespace {

std::string quoted(const std::string& text) {
    // Every name and text value passes through here, so quotes or line breaks in the data can't
    // break the one-object-per-line form.
    return "\"" + json::escapeString(text) + "\"";
}

bool endsWith(const std::string& text, const std::string& tail) {
    // The length test must come first: the sizes are unsigned, and the subtraction would wrap
    // round for a text shorter than the tail.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

// The first three keys must match exactly, the token key by its ending: "AB_dt" is personal, plain
// "dt" is not.
bool isPersonalKey(const std::string& key) {
    // The parent's e-mail, learners' logins and the push token (stored under
    // "<short name>_dt" in the profile).
    return key == kAnalyticsPropertyEmail || key == kAnalyticsPropertyLogin ||
           key == kAnalyticsProfileStudents || endsWith(key, "_" + kAnalyticsDateKey);
}

JsonLine::JsonLine(const char* client, const char* call) {
    // The object is left open; str() adds the closing brace to a copy, so the stored text never
    // holds it.
    _text = "{\"client\":" + quoted(client) + ",\"call\":" + quoted(call);
}

void JsonLine::key(const char* name) {
    // The leading comma is always right, because the constructor has already written two members.
    _text += "," + quoted(name) + ":";
}

JsonLine& JsonLine::text(const char* name, const std::string& value) {
    key(name);
    _text += quoted(value);
    return *this;
}

JsonLine& JsonLine::flag(const char* name, bool value) {
    key(name);
    _text += value ? "true" : "false";
    return *this;
}

JsonLine& JsonLine::number(const char* name, double value) {
    key(name);
    char buffer[32];
    // %g gives six significant digits and drops trailing zeros: 120 becomes "120", 0.5 stays "0.5"
    // and 1234567 becomes "1.23457e+06". The longest such result fits the buffer easily.
    std::snprintf(buffer, sizeof(buffer), "%g", value);
    _text += buffer;
    return *this;
}

JsonLine& JsonLine::texts(const char* name, const std::vector<std::string>& values) {
    // Writes the values as given. This method doesn't check for personal keys, so callers pass
    // such lists through shownValues first.
    key(name);
    _text += "[";
    for (size_t i = 0; i < values.size(); ++i)
        _text += (i ? "," : "") + quoted(values[i]);
    _text += "]";
    return *this;
}

JsonLine& JsonLine::fields(const char* name, const Fields& values) {
    // Keeps the order of the list and any repeated names. It doesn't redact either; send() masks
    // the values beforehand.
    key(name);
    _text += "{";
    for (size_t i = 0; i < values.size(); ++i) {
        _text += (i ? "," : "") + quoted(values[i].first) + ":" + quoted(values[i].second);
    }
    _text += "}";
    return *this;
}

JsonLine& JsonLine::properties(const char* name, const TextProperties& values) {
    key(name);
    _text += "{";
    // Going through member() is what applies the redaction by key.
    for (const auto& entry : values)
        member(entry.first, quoted(entry.second));
    _text += "}";
    return *this;
}

JsonLine& JsonLine::profile(const char* name, const ProfileProperties& values) {
    key(name);
    _text += "{";
    for (const auto& entry : values) {
        const bool flag = entry.second.kind == zorvanta::analytics::ProfileValue::Kind::Bool;
        // Bool values become bare true or false, all other kinds quoted text. A personal key hides
        // either form.
        member(entry.first, flag ? (entry.second.flag ? "true" : "false") : quoted(entry.second.text));
    }
    _text += "}";
    return *this;
}

void JsonLine::member(const std::string& name, const std::string& json) {
    // A trailing "{" means the object has no member yet. Member values end in a quote or in true
    // or false, so the test can't mistake a later member for the first.
    if (_text.back() != '{') _text += ",";
    _text += quoted(name) + ":" + (isPersonalKey(name) ? quoted(kRedacted) : json);
}

namespace {

// The line is made only when the file is on: most runs have it off.
template <class MakeLine> void emit(AnalyticsFileSink* sink, MakeLine makeLine) {
    // A recorder without a sink, as in the default constructor, works in memory only.
    if (sink && sink->enabled()) sink->write(makeLine().str());
}

// Values of a multi-value property, as the file may show them.
std::vector<std::string> shownValues(const std::string& key, const std::vector<std::string>& values) {
    // Keeps the number of values: two learner names become two placeholders, so the file still
    // shows how many were sent.
    return isPersonalKey(key) ? std::vector<std::string>(values.size(), kRedacted) : values;
}

// A user identifier that is an e-mail address.
std::string shownUserId(const std::string& id) {
    // The product client's user identifier may be the parent's e-mail or the engagement
    // identifier; the "@" tells them apart, and only a text containing it is hidden.
    return id.find('@') == std::string::npos ? id : kRedacted;
}

} // namespace

// --- web analytics ----------------------------------------------------------------------

std::string WebAnalyticsRecorder::Hit::field(const std::string& key) const {
    // The first match wins. In a hit the tracker's fields come before the hit's own, so for a name
    // present in both this returns the tracker's value. An absent field gives an empty text, the
    // same as an empty value; has() tells the two apart.
    for (const auto& entry : fields)
        if (entry.first == key) return entry.second;
    return std::string();
}

bool WebAnalyticsRecorder::Hit::has(const std::string& key) const {
    return std::any_of(fields.begin(), fields.end(),
                       [&key](const auto& entry) { return entry.first == key; });
}

void WebAnalyticsRecorder::setOptOut(bool value) {
    // Only send() looks at this flag: while it is true hits are dropped, but trackers, fields and
    // dimensions are still recorded.
    optOut = value;
    emit(_sink, [&] { return JsonLine("web", "setOptOut").flag("optOut", value); });
}

void WebAnalyticsRecorder::setDispatchInterval(double seconds) {
    dispatchInterval = seconds;
    emit(_sink, [&] { return JsonLine("web", "setDispatchInterval").number("seconds", seconds); });
}

void WebAnalyticsRecorder::setReportsUncaughtExceptions(bool reports) {
    reportsUncaughtExceptions = reports;
    emit(_sink, [&] { return JsonLine("web", "setReportsUncaughtExceptions").flag("reports", reports); });
}

WebAnalyticsRecorder::Tracker* WebAnalyticsRecorder::find(const std::string& trackingId) {
    // The pointer leads into the vector, so it must not be kept across createTracker, whose
    // push_back may move the elements.
    for (Tracker& tracker : trackers)
        if (tracker.trackingId == trackingId) return &tracker;
    return nullptr;
}

const WebAnalyticsRecorder::Tracker* WebAnalyticsRecorder::tracker(const std::string& trackingId) const {
    // The cast only reuses the search; find() changes nothing, and the result becomes const again
    // on return.
    return const_cast<WebAnalyticsRecorder*>(this)->find(trackingId);
}

void WebAnalyticsRecorder::createTracker(const std::string& name, const std::string& trackingId) {
    // A known tracking identifier keeps its first name, fields and dimensions, yet the call is
    // still written to the file.
    if (!find(trackingId)) trackers.push_back(Tracker{name, trackingId, {}, {}});
    emit(_sink,
         [&] { return JsonLine("web", "createTracker").text("name", name).text("tracker", trackingId); });
}

void WebAnalyticsRecorder::setField(const std::string& trackingId, const std::string& field,
                                    const std::string& value) {
    Tracker* tracker = find(trackingId);
    // An unknown tracker makes the call vanish: nothing is stored and no line is written.
    if (!tracker) return;
    auto at = std::find_if(tracker->fields.begin(), tracker->fields.end(),
                           [&field](const auto& entry) { return entry.first == field; });
    if (at != tracker->fields.end()) {
        // Replaced in place, so the field keeps its position from when it was first set.
        at->second = value;
    } else {
        tracker->fields.emplace_back(field, value);
    }
    emit(_sink, [&] {
        return JsonLine("web", "setField")
            .text("tracker", trackingId)
            .text("field", field)
            .text("value", value);
    });
}

void WebAnalyticsRecorder::setCustomDimension(const std::string& trackingId, int index,
                                              const std::string& value) {
    Tracker* tracker = find(trackingId);
    if (!tracker) return;
    // Setting the same index again replaces its value; the map hands the dimensions to send() in
    // rising index order.
    tracker->dimensions[index] = value;
    // The dimension is the digest of the parent's e-mail.
    emit(_sink, [&] {
        return JsonLine("web", "setCustomDimension")
            .text("tracker", trackingId)
            .number("index", index)
            .text("value", kRedacted);
    });
}

void WebAnalyticsRecorder::send(const std::string& trackingId, Fields fields) {
    Tracker* tracker = find(trackingId);
    if (!tracker || optOut) return;
    // The hit takes a copy of the fields, so later setField calls don't alter hits already
    // recorded.
    Hit hit{trackingId, tracker->fields};
    for (const auto& dimension : tracker->dimensions) {
        // Index 1 becomes the field "&cd1".
        hit.fields.emplace_back("&cd" + std::to_string(dimension.first), dimension.second);
    }
    hit.fields.insert(hit.fields.end(), fields.begin(), fields.end());
    emit(_sink, [&] {
        Fields shown;
        for (const auto& entry : hit.fields) {
            // Masks "&cd1" and the like in the file's copy only. The length test leaves the bare
            // "&cd" field readable, since it carries no index.
            const bool dimension = entry.first.size() > 3 && entry.first.compare(0, 3, "&cd") == 0;
            shown.emplace_back(entry.first, dimension ? kRedacted : entry.second);
        }
        return JsonLine("web", "hit").text("tracker", trackingId).fields("fields", shown);
    });
    // Must come after emit, whose function still reads the hit that is moved away here.
    hits.push_back(std::move(hit));
}

void WebAnalyticsRecorder::sendEventHit(const std::string& trackingId, const std::string& category,
                                        const std::string& action, const std::string& label) {
    // These four fields follow the tracker's fields and dimensions in the recorded hit.
    send(trackingId, {{"&t", "event"}, {"&ec", category}, {"&ea", action}, {"&el", label}});
}

void WebAnalyticsRecorder::sendScreenViewHit(const std::string& trackingId) {
    send(trackingId, {{"&t", "screenview"}});
}

void WebAnalyticsRecorder::sendHit(const std::string& trackingId, const Fields& fields) {
    send(trackingId, fields);
}

// --- engagement -------------------------------------------------------------------------

namespace {

template <class Call>
std::vector<Call> filtered(const std::vector<Call>& calls, const std::string& operation) {
    // Returns copies in call order, so the result stays valid when more calls are recorded. Both
    // recorders can use it because they share one Call type.
    std::vector<Call> out;
    for (const Call& call : calls)
        if (call.operation == operation) out.push_back(call);
    return out;
}

} // namespace

std::vector<EngagementRecorder::Call> EngagementRecorder::callsOf(const std::string& operation) const {
    return filtered(calls, operation);
}

void EngagementRecorder::setCredentials(const std::string& account, const std::string& token) {
    accountId = account;
    accessToken = token;
    // The credentials themselves stay out of the file.
    emit(_sink, [&] { return JsonLine("engagement", "setCredentials"); });
}

void EngagementRecorder::notifyLaunched() {
    launched = true;
    // The braces fill operation, name, values, properties and profile in that order; parts a call
    // doesn't use stay empty.
    calls.push_back({"notifyLaunched", "", {}, {}, {}});
    emit(_sink, [&] { return JsonLine("engagement", "notifyLaunched"); });
}

void EngagementRecorder::pushProfile(const ProfileProperties& profile) {
    calls.push_back({"pushProfile", "", {}, {}, profile});
    emit(_sink, [&] { return JsonLine("engagement", "pushProfile").profile("profile", profile); });
}

void EngagementRecorder::addMultiValue(const std::string& value, const std::string& key) {
    // Recorded under the plural name, so callsOf("addMultiValues") finds single and multiple
    // additions alike. The file line keeps the singular name.
    calls.push_back({"addMultiValues", key, {value}, {}, {}});
    emit(_sink, [&] {
        return JsonLine("engagement", "addMultiValue")
            .text("key", key)
            .texts("values", shownValues(key, {value}));
    });
}

void EngagementRecorder::addMultiValues(const std::vector<std::string>& values, const std::string& key) {
    calls.push_back({"addMultiValues", key, values, {}, {}});
    emit(_sink, [&] {
        return JsonLine("engagement", "addMultiValues")
            .text("key", key)
            .texts("values", shownValues(key, values));
    });
}

void EngagementRecorder::removeProfileProperty(const std::string& key) {
    calls.push_back({"removeProfileProperty", key, {}, {}, {}});
    emit(_sink, [&] { return JsonLine("engagement", "removeProfileProperty").text("key", key); });
}

void EngagementRecorder::recordEvent(const std::string& name) {
    // Both overloads record the same operation; an event raised by name alone has empty
    // properties.
    calls.push_back({"recordEvent", name, {}, {}, {}});
    emit(_sink, [&] { return JsonLine("engagement", "recordEvent").text("name", name); });
}

void EngagementRecorder::recordEvent(const std::string& name, const TextProperties& properties) {
    calls.push_back({"recordEvent", name, {}, properties, {}});
    emit(_sink, [&] {
        return JsonLine("engagement", "recordEvent").text("name", name).properties("properties", properties);
    });
}

void EngagementRecorder::setPushToken(const std::vector<uint8_t>& token) {
    pushToken = token;
    // The entry marks only that a token came; its bytes are in pushToken, which holds the latest
    // one.
    calls.push_back({"setPushToken", "", {}, {}, {}});
    emit(_sink, [&] { return JsonLine("engagement", "setPushToken").text("token", kRedacted); });
}

void EngagementRecorder::handleNotification(const TextProperties& payload) {
    calls.push_back({"handleNotification", "", {}, payload, {}});
    // Payload entries are redacted by key, just like event properties.
    emit(_sink, [&] { return JsonLine("engagement", "handleNotification").properties("payload", payload); });
}

void EngagementRecorder::handleOpenedUrl(const std::string& url, const std::string& source) {
    // The URL takes the name slot and the source application becomes the single value.
    calls.push_back({"handleOpenedUrl", url, {source}, {}, {}});
    emit(_sink,
         [&] { return JsonLine("engagement", "handleOpenedUrl").text("url", url).text("source", source); });
}

// --- product analytics ------------------------------------------------------------------

std::vector<ProductAnalyticsRecorder::Call>
ProductAnalyticsRecorder::callsOf(const std::string& operation) const {
    return filtered(calls, operation);
}

void ProductAnalyticsRecorder::initialize(const std::string& key) {
    // Adds no entry to calls, and the file line leaves the key out.
    apiKey = key;
    emit(_sink, [&] { return JsonLine("product", "initialize"); });
}

void ProductAnalyticsRecorder::setUserId(const std::string& id) {
    userId = id;
    calls.push_back({"setUserId", id, {}, {}, {}});
    // The full identifier stays in memory; the file gets it only when it contains no "@".
    emit(_sink, [&] { return JsonLine("product", "setUserId").text("userId", shownUserId(id)); });
}

void ProductAnalyticsRecorder::setUserProperties(const ProfileProperties& properties) {
    calls.push_back({"setUserProperties", "", {}, {}, properties});
    emit(_sink, [&] { return JsonLine("product", "setUserProperties").profile("properties", properties); });
}

void ProductAnalyticsRecorder::identifySet(const std::string& key, const std::vector<std::string>& values) {
    calls.push_back({"identifySet", key, values, {}, {}});
    emit(_sink, [&] {
        return JsonLine("product", "identifySet").text("key", key).texts("values", shownValues(key, values));
    });
}

void ProductAnalyticsRecorder::identifyAppend(const std::string& key, const std::string& value) {
    // Unlike the engagement additions, an append keeps its own operation name, so callsOf
    // separates it from identifySet.
    calls.push_back({"identifyAppend", key, {value}, {}, {}});
    emit(_sink, [&] {
        return JsonLine("product", "identifyAppend")
            .text("key", key)
            .texts("values", shownValues(key, {value}));
    });
}

void ProductAnalyticsRecorder::logEvent(const std::string& name) {
    calls.push_back({"logEvent", name, {}, {}, {}});
    emit(_sink, [&] { return JsonLine("product", "logEvent").text("name", name); });
}

void ProductAnalyticsRecorder::logEvent(const std::string& name, const TextProperties& properties) {
    calls.push_back({"logEvent", name, {}, properties, {}});
    emit(_sink, [&] {
        return JsonLine("product", "logEvent").text("name", name).properties("properties", properties);
    });
}

// --- crash reporting --------------------------------------------------------------------

CrashReportingRecorder::~CrashReportingRecorder() {
    // The listener holds a pointer to this object, so it must be removed before the object goes. A
    // recorder that never started leaves another's listener alone.
    if (started) CrashReportLog::setListener(nullptr);
}

void CrashReportingRecorder::start() {
    // A second start neither writes another line nor sets the listener again.
    if (started) return;
    started = true;
    // Written before the listener is set, so this recorder's "start" line comes ahead of the log
    // lines it forwards.
    emit(_sink, [&] { return JsonLine("crash", "start"); });
    CrashReportLog::setListener([this](const std::string& line) { log(line); });
}

void CrashReportingRecorder::log(const std::string& line) {
    // May run on any thread: it touches nothing but the sink, whose flag is atomic and whose
    // writes are locked. Log lines are not kept in memory here.
    emit(_sink, [&] { return JsonLine("crash", "log").text("line", line); });
}

} // namespace appanalytics
