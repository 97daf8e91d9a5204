/*
 * Qt tests of two dialogs, each built directly and read through its widget accessors without being
 * shown. ExportDialogWidget takes a proposal of choices and a list of profile names, and Choices
 * returns the operator's edits. QuestionDialogWidget takes a question draft, and Draft returns the
 * edited one. Both test classes register with the shared GUI test main.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "gui/export_dialog_widget.h"
#include "gui/gui_test_registry.h"
#include "gui/question_dialog_widget.h"

namespace markwise {
namespace {

class ExportDialogTest : public QObject {
  Q_OBJECT

 private slots:
  // A first export reads both folders, every profile, into the proposed file.
  void OpensWithTheCommandLinesDefaults() {
    ExportDialogChoices proposal;
    proposal.out = "/work/answers.xlsx";
    ExportDialogWidget dialog(proposal, {"quiz", "survey"});
    QVERIFY(dialog.ProcessOutBox().isChecked());
    QVERIFY(dialog.ProcessFinalBox().isChecked());
    QVERIFY(!dialog.LongBox().isChecked());
    // The two profiles plus the All profiles entry make three; choosing that entry gives an empty
    // profile in Choices.
    QCOMPARE(dialog.ProfileBox().count(), 3);
    QCOMPARE(dialog.ProfileBox().currentText(), QString("All profiles"));
    const ExportDialogChoices choices = dialog.Choices();
    QCOMPARE(QString::fromStdString(choices.out), QString("/work/answers.xlsx"));
    QVERIFY(choices.profile.empty());
  }

  // The operator's changes come back as choices; a remembered profile is chosen again.
  void GivesBackWhatWasChosen() {
    ExportDialogChoices proposal;
    proposal.profile = "survey";
    proposal.out = "/work/a.csv";
    ExportDialogWidget dialog(proposal, {"quiz", "survey"});
    // A remembered profile found in the list is selected on opening.
    QCOMPARE(dialog.ProfileBox().currentText(), QString("survey"));
    dialog.ProcessFinalBox().setChecked(false);
    dialog.LongBox().setChecked(true);
    // The spaces around the typed path are dropped, as the comparison of out below shows.
    dialog.OutField().setText("  /work/b.csv ");
    const ExportDialogChoices choices = dialog.Choices();
    QVERIFY(choices.processOut && !choices.processFinal && choices.oneRowPerBubble);
    QCOMPARE(QString::fromStdString(choices.profile), QString("survey"));
    QCOMPARE(QString::fromStdString(choices.out), QString("/work/b.csv"));
  }
};

// Registers the class under its name so the shared main runs it with the others or alone by name.
MARKWISE_GUI_TEST(ExportDialogTest);

class QuestionDialogTest : public QObject {
  Q_OBJECT

 private slots:
  // A change of kind proposes its labels, but never over the operator's own.
  void AKindBringsItsLabelsUnlessTheOperatorTypedOthers() {
    // The draft is of kind kOne with labels A, B and C; the field box is disabled for this kind.
    QuestionDialogWidget dialog({"Q4", QuestionKind::kOne, "", {"A", "B", "C"}}, 3);
    QVERIFY(!dialog.FieldField().isEnabled());
    // Index 2 is the digit kind: the draft's labels count as not typed by the operator, so they
    // are replaced by 0, 1, 2, the field box is enabled and the field ID is proposed.
    dialog.KindBox().setCurrentIndex(2);
    QCOMPARE(dialog.LabelsField().text(), QString("0, 1, 2"));
    QVERIFY(dialog.FieldField().isEnabled());
    QuestionDraft draft = dialog.Draft();
    QCOMPARE(draft.kind, QuestionKind::kDigit);
    QCOMPARE(QString::fromStdString(draft.field), QString("ID"));

    dialog.LabelsField().setText("yes, no, maybe");
    // Labels the operator typed stay when the kind changes to index 1, and the field comes back
    // empty.
    dialog.KindBox().setCurrentIndex(1);
    draft = dialog.Draft();
    QCOMPARE(draft.labels, (std::vector<std::string>{"yes", "no", "maybe"}));
    QVERIFY(draft.field.empty());
  }
};

MARKWISE_GUI_TEST(QuestionDialogTest);

}  // namespace
}  // namespace markwise

#include "answer_dialogs_test.moc"
