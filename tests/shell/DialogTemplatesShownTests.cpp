// Every dialog template as a window shows it before the program fills it in: what scripts/screens pictures and what
// a dialog shows until its code names its columns. A list or table shows its real column names or no header, and a
// label shows no '&' of a mnemonic that has nowhere to jump.

#include "ResourceLibrary.h"
#include "WexDialog.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QTableView>
#include <QTreeView>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

// Whether a label shows an ampersand the user was never meant to read.
bool ShowsLiteralAmpersand(const QLabel& label) {
  if (label.buddy() || label.textFormat() == Qt::RichText) return false;
  if (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text())) return false;
  static const QRegularExpression single(QStringLiteral("(?<!&)&(?!&)"));
  return label.text().contains(single);
}

// The sections of a header that are shown, and whose text is a bare number: Qt's own stand-in for a column the
// template named nothing.
QStringList NumberedSections(const QHeaderView* header, Qt::Orientation orientation) {
  QStringList found;
  if (!header || header->isHidden() || !header->model()) return found;
  static const QRegularExpression number(QStringLiteral("^\\d+$"));
  const int count = orientation == Qt::Horizontal ? header->model()->columnCount() : 0;
  for (int section = 0; section < count; ++section) {
    const QString text = header->model()->headerData(section, orientation, Qt::DisplayRole).toString();
    if (number.match(text).hasMatch()) found << text;
  }
  return found;
}

TEST(DialogTemplatesShown, NoTemplateShowsANumberedColumnOrALiteralAmpersand) {
  QStringList faults;
  int dialogs = 0;
  for (const QString& key : Res::GetResourceLibrary().GetKeys(Res::TResourceKind::Dialog)) {
    Wex::CDialog dialog(key);
    if (!dialog.Create(nullptr)) {
      faults << key + ": does not open";
      continue;
    }
    ++dialogs;
    QWidget* window = dialog.GetSafeHwnd();
    for (const QTreeView* tree : window->findChildren<QTreeView*>())
      for (const QString& text : NumberedSections(tree->header(), Qt::Horizontal))
        faults << key + " " + tree->objectName() + ": a column headed \"" + text + "\"";
    for (const QTableView* table : window->findChildren<QTableView*>()) {
      for (const QString& text : NumberedSections(table->horizontalHeader(), Qt::Horizontal))
        faults << key + " " + table->objectName() + ": a column headed \"" + text + "\"";
      // Row numbers are a stand-in too where a table's rows are records, not lines of a page.
      if (!table->verticalHeader()->isHidden() && table->model() && table->model()->columnCount() > 0)
        faults << key + " " + table->objectName() + ": numbered rows";
    }
    for (const QLabel* label : window->findChildren<QLabel*>())
      if (ShowsLiteralAmpersand(*label)) faults << key + " " + label->objectName() + ": \"" + label->text() + "\"";
    dialog.DestroyWindow();
  }
  EXPECT_GT(dialogs, 150);
  EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
}

}  // namespace QV_FILE_NS
