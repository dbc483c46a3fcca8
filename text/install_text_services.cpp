// Compiled into every program that links the text library: installs its
// answers to the player's TextServices before main runs.
#include "player/text_services.h"
#include "text/fields/edit_text_variable.h"
#include "text/layout/text_snapshot.h"
#include "text/player_text_calls.h"

namespace vxm {
namespace {

// The entries are matched by position, so their order must follow the members of TextServices. A
// new service needs its entry at the same place; two neighbours of the same function type could be
// swapped without a compile error.
constexpr TextServices kTextServices = {
    &text_impl::NewEditTextForObject,
    &text_impl::DetachEditTextObject,
    &text_impl::EditTextObjectBounds,
    &text_impl::RenderEditTextObject,
    &text_impl::FreeEditTextDrawing,
    &text_impl::FreeAaFontTableList,
    &text_impl::FreeTextRenderSettings,
    &text_impl::ReleaseTextAaSettings,
    &text_impl::NotifyEditTextImageLoaded,
    &text_impl::TextFieldSelectable,
    &text_impl::TextFieldIsInput,
    &text_impl::TextFieldIsSelecting,
    &text_impl::TextFieldWheelEnabled,
    &text_impl::TextFieldTextCopy,
    &text_impl::TextFieldVariableName,
    &text_impl::TextFieldValueText,
    &text_impl::TextFieldHandleKey,
    &text_impl::TextFieldPointer,
    &text_impl::TextFieldLinkAt,
    &text_impl::TextFieldUpdateLinkHighlight,
    &text_impl::TextFieldEndLinkHighlight,
    &text_impl::TextFieldPlaceCaretAt,
    &text_impl::TextFieldSetSelection,
    &text_impl::TextFieldSelectAll,
    &text_impl::TextFieldScrollBy,
    &text_impl::TextFieldDragAutoScroll,
    &text_impl::TextFieldSetCaretVisible,
    &text_impl::TextFieldSetComposing,
    &text_impl::TextFieldMenuState,
    &text_impl::NewStaticGlyphRenderer,
    &ForgetSnapshotsOf,
    &RebindTextVariables,
    &text_impl::CaptureTextFocus,
};

// The constructor of this static object does the installing, so no call is needed elsewhere.
// InstallTextServices gets the address of a table with static storage, which stays valid for the
// whole run. Constructors of static objects in other source files may run earlier and must not
// count on the services.
struct TextServicesInstaller {
  TextServicesInstaller() { InstallTextServices(&kTextServices); }
} installer;

}  // namespace
}  // namespace vxm
