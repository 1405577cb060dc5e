// The object model under the forms: components that own components, and what a form publishes
// to its layout.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/layout.h"

namespace b64pdf::gui {

class TObject {
  public:
    virtual ~TObject() = default;
};

// An event handler; `Sender` is the component whose event it is.
using TNotifyEvent = std::function<void(TObject* Sender)>;

class TPublished;

class TComponent : public TObject {
  public:
    explicit TComponent(TComponent* owner) : owner_(owner) {}
    // Destroys the owned components, the last inserted first.
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    // Takes `component` into this one's ownership.
    template <class T>
    T* InsertComponent(std::unique_ptr<T> component) {
        T* raw = component.get();
        components_.push_back(std::move(component));
        return raw;
    }

    // Sets one stored property; events look up their handlers in `published`. Raises
    // EParserError for a property this kind of component does not have.
    virtual void ReadProperty(const LayoutProperty& property, const TPublished& published);

  protected:
    void DestroyComponents();

  private:
    TComponent* owner_;
    std::string name_;
    std::vector<std::unique_ptr<TComponent>> components_;
};

// What a form publishes to its layout: the fields that receive the stored children of the same
// name, and the handlers that stored events name.
class TPublished {
  public:
    template <class T>
    TPublished& Field(std::string name, T*& field) {
        fields_.push_back({std::move(name), [&field](TComponent* c) {
                               auto* typed = dynamic_cast<T*>(c);
                               if (typed) field = typed;
                               return typed != nullptr;
                           }});
        return *this;
    }
    TPublished& Method(std::string name, TNotifyEvent handler);

    // Sets the field named after `component`, when there is one.
    void BindField(TComponent& component, int line);
    // Raises unless every field has received its component.
    void CheckAllBound() const;
    TNotifyEvent FindMethod(const std::string& name, int line) const;

  private:
    struct FieldBinding {
        std::string name;
        std::function<bool(TComponent*)> bind;
        bool bound = false;
    };
    std::vector<FieldBinding> fields_;
    std::vector<std::pair<std::string, TNotifyEvent>> methods_;
};

// Property values of the expected kind; EParserError naming the line otherwise.
[[noreturn]] void FailProperty(const LayoutProperty& property, const std::string& what);
int IntegerProperty(const LayoutProperty& property);
const std::string& StringProperty(const LayoutProperty& property);
const std::string& IdentifierProperty(const LayoutProperty& property);
bool BooleanProperty(const LayoutProperty& property);
const std::vector<std::string>& SetProperty(const LayoutProperty& property);

}  // namespace b64pdf::gui
