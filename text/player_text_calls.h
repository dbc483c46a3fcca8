// The text library's answers to the player's TextServices
// (player/text_services.h), installed by install_text_services.cpp: the
// player reaches them through its own edit-text and text-field calls. Each
// is declared with the type of its slot, so the two cannot differ.
#pragma once

#include <type_traits>

#include "player/text_services.h"

namespace vxm::text_impl {

// The function type of a slot of TextServices.
template <typename Slot>
using TextCall = std::remove_pointer_t<Slot>;

TextCall<decltype(TextServices::newEditTextForObject)> NewEditTextForObject;
TextCall<decltype(TextServices::detachEditTextObject)> DetachEditTextObject;
TextCall<decltype(TextServices::editTextObjectBounds)> EditTextObjectBounds;
TextCall<decltype(TextServices::renderEditTextObject)> RenderEditTextObject;
TextCall<decltype(TextServices::freeEditTextDrawing)> FreeEditTextDrawing;
TextCall<decltype(TextServices::freeAaFontTableList)> FreeAaFontTableList;
TextCall<decltype(TextServices::freeTextRenderSettings)> FreeTextRenderSettings;
TextCall<decltype(TextServices::releaseTextAaSettings)> ReleaseTextAaSettings;
TextCall<decltype(TextServices::notifyEditTextImageLoaded)> NotifyEditTextImageLoaded;
TextCall<decltype(TextServices::selectable)> TextFieldSelectable;
TextCall<decltype(TextServices::isInput)> TextFieldIsInput;
TextCall<decltype(TextServices::isSelecting)> TextFieldIsSelecting;
TextCall<decltype(TextServices::wheelEnabled)> TextFieldWheelEnabled;
TextCall<decltype(TextServices::textCopy)> TextFieldTextCopy;
TextCall<decltype(TextServices::variableName)> TextFieldVariableName;
TextCall<decltype(TextServices::valueText)> TextFieldValueText;
TextCall<decltype(TextServices::handleKey)> TextFieldHandleKey;
TextCall<decltype(TextServices::pointer)> TextFieldPointer;
TextCall<decltype(TextServices::linkAt)> TextFieldLinkAt;
TextCall<decltype(TextServices::updateLinkHighlight)> TextFieldUpdateLinkHighlight;
TextCall<decltype(TextServices::endLinkHighlight)> TextFieldEndLinkHighlight;
TextCall<decltype(TextServices::placeCaretAt)> TextFieldPlaceCaretAt;
TextCall<decltype(TextServices::setSelection)> TextFieldSetSelection;
TextCall<decltype(TextServices::selectAll)> TextFieldSelectAll;
TextCall<decltype(TextServices::scrollBy)> TextFieldScrollBy;
TextCall<decltype(TextServices::dragAutoScroll)> TextFieldDragAutoScroll;
TextCall<decltype(TextServices::setCaretVisible)> TextFieldSetCaretVisible;
TextCall<decltype(TextServices::setComposing)> TextFieldSetComposing;
TextCall<decltype(TextServices::menuState)> TextFieldMenuState;
TextCall<decltype(TextServices::newStaticGlyphRenderer)> NewStaticGlyphRenderer;
TextCall<decltype(TextServices::captureTextFocus)> CaptureTextFocus;

}  // namespace vxm::text_impl
