/*
 * Implements ownership among components, the binding of layout names to a form's fields and
 * handlers, and the checked reading of property values. While a layout is read, BindField marks
 * the fields that got their component and FindMethod resolves events; CheckAllBound comes after
 * the last component. Mismatches end in an EParserError, with the line number where one is known.
 */
#include "gui/component.h"

#include <limits>

namespace b64pdf::gui {

TComponent::~TComponent() {
    DestroyComponents();
}

// Also called by a derived destructor that needs its components gone while it is still whole; the
// call from ~TComponent then finds the list empty.
void TComponent::DestroyComponents() {
    while (!components_.empty()) components_.pop_back();
}

// The end of the chain: derived classes pass on the names they do not know, and here those fail.
void TComponent::ReadProperty(const LayoutProperty& property, const TPublished&) {
    FailProperty(property, "property " + property.name + " does not exist");
}

TPublished& TPublished::Method(std::string name, TNotifyEvent handler) {
    methods_.emplace_back(std::move(name), std::move(handler));
    return *this;
}

// A component without a field of its name is left unbound without an error. One whose type does
// not match the field raises, and the field keeps its value.
void TPublished::BindField(TComponent& component, int line) {
    for (auto& field : fields_) {
        if (field.name != component.Name()) continue;
        if (!field.bind(&component)) {
            throw EParserError("Layout line " + std::to_string(line) + ": " + component.Name() +
                               " does not fit the field of that name");
        }
        field.bound = true;
    }
}

void TPublished::CheckAllBound() const {
    for (const auto& field : fields_) {
        if (!field.bound) throw EParserError("Layout holds no object " + field.name);
    }
}

// Names match exactly, and of two methods with the same name the one published first is found.
TNotifyEvent TPublished::FindMethod(const std::string& name, int line) const {
    for (const auto& [methodName, handler] : methods_) {
        if (methodName == name) return handler;
    }
    throw EParserError("Layout line " + std::to_string(line) + ": method " + name +
                       " does not exist");
}

void FailProperty(const LayoutProperty& property, const std::string& what) {
    throw EParserError("Layout line " + std::to_string(property.line) + ": " + what);
}

namespace {

const LayoutValue& ValueOf(const LayoutProperty& property, LayoutValue::Kind kind) {
    if (property.value.kind != kind) FailProperty(property, "invalid value of " + property.name);
    return property.value;
}

}  // namespace

int IntegerProperty(const LayoutProperty& property) {
    const std::int64_t v = ValueOf(property, LayoutValue::Kind::Integer).integer;
    // Checked in 64 bits before narrowing: 2147483648 raises here instead of turning into another
    // int.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        FailProperty(property, "value of " + property.name + " out of range");
    return static_cast<int>(v);
}

// The reference points into `property` and is good only as long as that lives.
const std::string& StringProperty(const LayoutProperty& property) {
    return ValueOf(property, LayoutValue::Kind::String).text;
}

const std::string& IdentifierProperty(const LayoutProperty& property) {
    return ValueOf(property, LayoutValue::Kind::Identifier).text;
}

bool BooleanProperty(const LayoutProperty& property) {
    const std::string& v = IdentifierProperty(property);
    if (v == "True") return true;
    if (v == "False") return false;
    // FailProperty never returns, so this path needs no value. Case counts: "true" ends up here.
    FailProperty(property, "invalid value of " + property.name);
}

const std::vector<std::string>& SetProperty(const LayoutProperty& property) {
    return ValueOf(property, LayoutValue::Kind::Set).members;
}

}  // namespace b64pdf::gui
