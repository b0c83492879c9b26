/*
 * Binds the names used for interface components, their fields and operations to C++ types, member
 * pointers and methods. Each chain starts with the component's type name and adds its fields, then
 * its operations where it has them. The strings are separate from the C++ identifiers, so renaming
 * a member leaves its registered name as it was, while changing a string changes the name that
 * data must use.
 */
#include "platform/ui/ui_types.h"

#include "platform/core/registry_builder.h"
#include "platform/render/render_codecs.h"
#include "platform/ui/button.h"
#include "platform/ui/button_click_sound.h"
#include "platform/ui/canvas.h"
#include "platform/ui/choice_group.h"
#include "platform/ui/copy_text.h"
#include "platform/ui/image.h"
#include "platform/ui/menu_navigation.h"
#include "platform/ui/pointer_trigger.h"
#include "platform/ui/scene_orientation.h"
#include "platform/ui/slider.h"
#include "platform/ui/store_flag.h"
#include "platform/ui/text_label.h"
#include "platform/ui/ui_rect.h"

namespace engine {

void registerUiTypes(TypeRegistry& registry) {
    registerType<Canvas>(registry, "Canvas")
        .field("referenceResolution", &Canvas::referenceResolution)
        .field("scaleMode", &Canvas::scaleMode)
        .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .field("scaleFactor", &Canvas::scaleFactor)
        .field("sortOrder", &Canvas::sortOrder);

    // These are layout inputs only; the pixel rectangle is worked out from them by screenRect and
    // has no field of its own.
    registerType<UiRect>(registry, "UiRect")
        .field("anchorMin", &UiRect::anchorMin)
        .field("anchorMax", &UiRect::anchorMax)
        .field("pivot", &UiRect::pivot)
        .field("anchoredPosition", &UiRect::anchoredPosition)
        .field("sizeDelta", &UiRect::sizeDelta)
        .field("safeArea", &UiRect::safeArea);

    // A label used as a Slider's valueLabel has its text replaced when the slider refreshes, so
    // text set here does not last there.
    registerType<TextLabel>(registry, "TextLabel")
        .field("text", &TextLabel::text)
        .field("color", &TextLabel::color)
        .field("fontSize", &TextLabel::fontSize)
        .field("alignment", &TextLabel::alignment)
        .field("font", &TextLabel::font);

    // An Image used as a Slider's fill likewise has its fillAmount overwritten on each refresh.
    registerType<Image>(registry, "Image")
        .field("color", &Image::color)
        .field("sprite", &Image::sprite)
        .field("fillMethod", &Image::fillMethod)
        .field("fillAmount", &Image::fillAmount)
        .field("raycastTarget", &Image::raycastTarget)
        .field("material", &Image::material);

    // The operation is called Click but runs press; bindings must use the registered name.
    registerType<Button>(registry, "Button")
        .field("interactable", &Button::interactable)
        .field("onClick", &Button::onClick)
        .field("onPointerDown", &Button::onPointerDown)
        .field("onPointerUp", &Button::onPointerUp)
        .op("Click", &Button::press);

    registerType<ChoiceGroup>(registry, "ChoiceGroup")
        .field("options", &ChoiceGroup::options)
        .field("storeKey", &ChoiceGroup::storeKey)
        .field("values", &ChoiceGroup::values)
        .field("shownBy", &ChoiceGroup::shownBy)
        .field("chosen", &ChoiceGroup::chosen)
        .field("writesStore", &ChoiceGroup::writesStore)
        .op("Choose", &ChoiceGroup::Choose);

    // The two operations take no argument and move by the step field, so a binding needs only the
    // name. The drag state is left out because it belongs to the current pointer press and is
    // cleared on hide.
    registerType<Slider>(registry, "Slider")
        .field("storeKey", &Slider::storeKey)
        .field("minValue", &Slider::minValue)
        .field("maxValue", &Slider::maxValue)
        .field("step", &Slider::step)
        .field("defaultValue", &Slider::defaultValue)
        .field("fill", &Slider::fill)
        .field("valueLabel", &Slider::valueLabel)
        .field("suffix", &Slider::suffix)
        .op("Increase", &Slider::Increase)
        .op("Decrease", &Slider::Decrease);

    registerType<MenuNavigation>(registry, "MenuNavigation")
        .field("firstSelected", &MenuNavigation::firstSelected)
        .field("defaultButton", &MenuNavigation::defaultButton)
        .field("cancelButton", &MenuNavigation::cancelButton)
        .field("arrows", &MenuNavigation::arrows);

    // The key, value and target work as a set: refresh runs on show and every frame, so the
    // target's visibility follows the store.
    registerType<StoreFlag>(registry, "StoreFlag")
        .field("key", &StoreFlag::key)
        .field("value", &StoreFlag::value)
        .field("target", &StoreFlag::target);

    registerType<CopyText>(registry, "CopyText").field("source", &CopyText::source);

    // The field is read once in onCreate, so it must hold its value before then; setting it later
    // does not turn the screen.
    registerType<SceneOrientation>(registry, "SceneOrientation")
        .field("orientation", &SceneOrientation::orientation);

    registerType<ButtonClickSound>(registry, "ButtonClickSound")
        .field("source", &ButtonClickSound::source);

    // Only the binding lists are fields; the listener lists hold std::function objects, which code
    // adds at run time. The operations call the same fire methods as real pointer events, so a
    // binding can set off a press or release without a pointer.
    registerType<PointerTrigger>(registry, "PointerTrigger")
        .field("pointerDown", &PointerTrigger::pointerDown)
        .field("pointerUp", &PointerTrigger::pointerUp)
        .op("PointerDown", &PointerTrigger::firePointerDown)
        .op("PointerUp", &PointerTrigger::firePointerUp);
}

}  // namespace engine
