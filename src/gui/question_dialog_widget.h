#pragma once

#include <QDialog>
#include <QPointer>

#include "app/question_grouping.h"

class QComboBox;
class QLineEdit;

namespace markwise {

// "Group as question": the question's name, its kind (one answer, several
// answers, a digit of an identity number with its field) and one label per
// bubble as a comma list. A change of kind proposes that kind's labels unless
// the operator has typed their own.
class QuestionDialogWidget final : public QDialog {
 public:
  QuestionDialogWidget(const QuestionDraft& proposal, std::size_t count, QWidget* parent = nullptr);

  QuestionDraft Draft() const;

  QLineEdit& NameField() { return *name_; }
  QComboBox& KindBox() { return *kind_; }
  QLineEdit& FieldField() { return *field_; }
  QLineEdit& LabelsField() { return *labels_; }

 private:
  void KindChanged();

  std::size_t count_;
  QLineEdit* name_ = nullptr;
  QComboBox* kind_ = nullptr;
  QLineEdit* field_ = nullptr;
  QLineEdit* labels_ = nullptr;
  QString proposedLabels_;  // what the dialog last proposed
};

class QtQuestionDialog final : public QuestionDialog {
 public:
  explicit QtQuestionDialog(QWidget* parent) : parent_(parent) {}
  std::optional<QuestionDraft> AskQuestion(const QuestionDraft& proposal,
                                           std::size_t count) override;

 private:
  QPointer<QWidget> parent_;
};

}  // namespace markwise
