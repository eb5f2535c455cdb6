// Variables, strings and waves by their case-folded names.
#include "data_store.h"

#include "data/error_codes.h"

namespace tarq {

namespace {

// Variables, strings and waves sit in three maps that share one set of names, so a name belongs to
// one kind at a time. Every setter passes CheckNewName before it changes anything, which keeps
// that rule. A further map, spellings_, holds the name as it was first written under the same
// folded key, and is filled and erased together with the others.
constexpr std::size_t kMaxNameLength = 255;

// Plain ASCII ranges, so the bytes of an accented UTF-8 letter are refused in names whatever the
// locale.
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

}  // namespace

// "Wave_1" and "WAVE_1" both give "WAVE_1"; each lookup must go through here to find its entry.
std::string DataStore::Key(std::string_view name) {
    std::string key(name);
    for (char& c : key) c = Upper(c);
    return key;
}

bool DataStore::IsValidName(std::string_view name) {
    // Emptiness is tested before name[0] is read. 255 characters pass, 256 do not.
    if (name.empty() || name.size() > kMaxNameLength || !IsLetter(name[0])) return false;
    for (char c : name)
        if (!IsLetter(c) && !IsDigit(c) && c != '_') return false;
    const std::string key = Key(name);
    // Compared after folding, so "nan" is refused too, while "nan1" is allowed.
    return key != "CMPLX" && key != "NAN" && key != "INF";
}

ObjectKind DataStore::KindOf(std::string_view name) const {
    const std::string key = Key(name);
    if (variables_.count(key)) return ObjectKind::kVariable;
    if (strings_.count(key)) return ObjectKind::kString;
    if (waves_.count(key)) return ObjectKind::kWave;
    return ObjectKind::kNone;
}

// The pointer leads to the store's own entry: writing through it changes the variable, and
// KillVariable leaves it dangling.
NumericVariable* DataStore::FindVariable(std::string_view name) {
    auto found = variables_.find(Key(name));
    return found == variables_.end() ? nullptr : &found->second;
}

std::string* DataStore::FindString(std::string_view name) {
    auto found = strings_.find(Key(name));
    return found == strings_.end() ? nullptr : &found->second;
}

Wave* DataStore::FindWave(std::string_view name) {
    auto found = waves_.find(Key(name));
    return found == waves_.end() ? nullptr : found->second.get();
}

// A linear search over all waves, comparing addresses only.
Wave* DataStore::WaveByHandle(const void* handle) {
    if (!handle) return nullptr;
    for (auto& [key, wave] : waves_)
        if (wave->GetHandle() == handle) return wave.get();
    return nullptr;
}

// For names that must exist already; CheckNewName is its counterpart for storing.
int DataStore::CheckKind(std::string_view name, ObjectKind kind) const {
    const ObjectKind found = KindOf(name);
    if (found == ObjectKind::kNone) return kUnknownName;
    return found == kind ? 0 : kNameInUse;
}

int DataStore::CheckNewName(std::string_view name, ObjectKind kind) const {
    if (!IsValidName(name)) return kBadName;
    const ObjectKind found = KindOf(name);
    // An object of the same kind passes, so replacing it or refusing is left to the caller.
    return found == ObjectKind::kNone || found == kind ? 0 : kNameInUse;
}

int DataStore::SetVariable(std::string_view name, const NumericVariable& value) {
    if (int error = CheckNewName(name, ObjectKind::kVariable)) return error;
    variables_[Key(name)] = value;
    // emplace keeps an existing entry: storing "Abc" and then "ABC" replaces the value, but Names
    // still gives "Abc".
    spellings_.emplace(Key(name), name);
    return 0;
}

int DataStore::SetString(std::string_view name, std::string text) {
    if (int error = CheckNewName(name, ObjectKind::kString)) return error;
    strings_[Key(name)] = std::move(text);
    spellings_.emplace(Key(name), name);
    return 0;
}

int DataStore::MakeWave(std::string_view name, int type, const std::int64_t sizes[kWaveDimensions], bool overwrite,
                        Wave** wave) {
    if (int error = CheckNewName(name, ObjectKind::kWave)) return error;
    if (Wave* existing = FindWave(name)) {
        if (!overwrite) return kWaveExists;
        // The Wave object is remade in place, so Wave pointers given out earlier still lead to it.
        if (int error = existing->Remake(type, sizes)) return error;
        if (wave) *wave = existing;
        return 0;
    }
    std::unique_ptr<Wave> made;
    // Built in a local and stored only on success, so a failed creation leaves no entry behind.
    if (int error = Wave::Create(std::string(name), type, sizes, waveLayout_, &made)) return error;
    // Taken before the move below, which leaves made empty.
    if (wave) *wave = made.get();
    waves_[Key(name)] = std::move(made);
    spellings_.emplace(Key(name), name);
    return 0;
}

int DataStore::KillVariable(std::string_view name) {
    if (int error = CheckKind(name, ObjectKind::kVariable)) return error;
    variables_.erase(Key(name));
    // Without this, Names would still list the killed variable, and a later one would keep its old
    // spelling.
    spellings_.erase(Key(name));
    return 0;
}

int DataStore::KillString(std::string_view name) {
    if (int error = CheckKind(name, ObjectKind::kString)) return error;
    strings_.erase(Key(name));
    spellings_.erase(Key(name));
    return 0;
}

int DataStore::KillWave(std::string_view name) {
    if (int error = CheckKind(name, ObjectKind::kWave)) return error;
    // The map owns the wave, so this destroys it and any pointer from FindWave or WaveByHandle
    // dangles.
    waves_.erase(Key(name));
    spellings_.erase(Key(name));
    return 0;
}

// Names of all three kinds come back together; KindOf tells them apart.
std::vector<std::string> DataStore::Names() const {
    std::vector<std::string> names;
    for (const auto& [key, name] : spellings_) names.push_back(name);
    return names;
}

}  // namespace tarq
