/*
 * Shows the "Group as question" dialog for a set of bubbles and turns its fields back into a
 * QuestionDraft. QtQuestionDialog builds a QuestionDialogWidget from the app's proposal, runs it
 * modally and reads Draft() only when it was accepted. Inside the widget the kind box drives the
 * ID field's enabled state and, through KindChanged, replaces the labels while they still match
 * the last proposal.
 */
#include "gui/question_dialog_widget.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "gui/qt_text.h"

namespace markwise {

QuestionDialogWidget::QuestionDialogWidget(const QuestionDraft& proposal, std::size_t count,
                                           QWidget* parent)
    : QDialog(parent), count_(count) {
  setObjectName("dlgQuestion");
  setWindowTitle("Group as question");
  name_ = new QLineEdit(ToQString(proposal.name), this);
  kind_ = new QComboBox(this);
  kind_->addItem("One answer", static_cast<int>(QuestionKind::kOne));
  kind_->addItem("Several answers", static_cast<int>(QuestionKind::kMany));
  kind_->addItem("Digit of an ID number", static_cast<int>(QuestionKind::kDigit));
  // The kind is chosen before currentIndexChanged is connected below, so this first selection runs
  // no KindChanged and the proposal's own labels stay; the ID field's state is set by hand at the
  // end for the same reason.
  kind_->setCurrentIndex(kind_->findData(static_cast<int>(proposal.kind)));
  // An empty proposed field is shown as "ID".
  field_ = new QLineEdit(ToQString(proposal.field.empty() ? "ID" : proposal.field), this);
  field_->setToolTip("The digits of one ID field join into one number");
  proposedLabels_ = ToQString(LabelListText(proposal.labels));
  labels_ = new QLineEdit(proposedLabels_, this);
  labels_->setToolTip("One label per bubble, in order, comma separated");
  labels_->setMinimumWidth(280);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(kind_, &QComboBox::currentIndexChanged, this, [this] { KindChanged(); });

  auto* form = new QFormLayout(this);
  form->addRow(new QLabel(QString("%1 bubbles").arg(count), this));
  form->addRow("Name:", name_);
  form->addRow("Kind:", kind_);
  form->addRow("ID field:", field_);
  form->addRow("Labels:", labels_);
  form->addRow(buttons);
  field_->setEnabled(proposal.kind == QuestionKind::kDigit);
}

QuestionDraft QuestionDialogWidget::Draft() const {
  QuestionDraft draft;
  draft.name = ToStdString(name_->text());
  draft.kind = static_cast<QuestionKind>(kind_->currentData().toInt());
  // The field is kept, trimmed, only for a digit question; other kinds get an empty field even
  // when the box still holds text.
  draft.field = draft.kind == QuestionKind::kDigit ? ToStdString(field_->text().trimmed()) : "";
  draft.labels = LabelsOfList(ToStdString(labels_->text()));
  return draft;
}

void QuestionDialogWidget::KindChanged() {
  const auto kind = static_cast<QuestionKind>(kind_->currentData().toInt());
  field_->setEnabled(kind == QuestionKind::kDigit);
  // Comparing with the last proposal tells proposed labels from typed ones: an untouched proposal
  // is replaced by the new kind's labels and recorded, so later switches keep replacing it until
  // the operator edits the box.
  if (labels_->text() != proposedLabels_) return;  // the operator's own labels stay
  proposedLabels_ = ToQString(LabelListText(ProposedLabels(kind, count_)));
  labels_->setText(proposedLabels_);
}

std::optional<QuestionDraft> QtQuestionDialog::AskQuestion(const QuestionDraft& proposal,
                                                           std::size_t count) {
  // parent_ is a QPointer, so a parent that has been destroyed gives a dialog with no parent
  // rather than a dangling one.
  QuestionDialogWidget dialog(proposal, count, parent_.data());
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Draft();
}

}  // namespace markwise
