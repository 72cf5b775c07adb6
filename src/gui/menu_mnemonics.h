#pragma once
// Alt+letter for the menu bar: the catalogue's menu captions mostly carry no "&".

#include <QStringList>

namespace kestrel::gui {

// The titles with a mnemonic each: a title that has one keeps it; the others take their first
// letter when no title before them took it, else the first letter of theirs no other title took
// (a title with no free letter stays as it is). "&&" stands for "&" and is not a mnemonic.
QStringList with_mnemonics(const QStringList& titles);

}  // namespace kestrel::gui
