#pragma once
// Qt's own texts (the standard buttons, the file and colour dialogs) in the interface language.

namespace kestrel::gui {

// Installs Qt's translations for a catalogue language (English needs none); a language whose
// translations are not installed leaves Qt's texts in English. True when a translation was
// installed.
bool install_qt_translations(int language_id);

}  // namespace kestrel::gui
