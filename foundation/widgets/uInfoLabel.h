#pragma once
// A label that shows information which changes while the window is open: a
// count, the status line, a file name, the similarity of a pair.
//
// Assistive technology reads it by a fixed name in words (what it shows:
// "Elapsed time", "Duplicates") and its present text as value, description
// and text, and is told of every change of the text. A plain QLabel with a
// fixed name would keep its text to itself; one without a name would be
// read as "00:01:23".
//
// The text is changed through this class's setText (it hides QLabel's, so
// hold the label by a TInfoLabel pointer). Main thread only.

#include <QLabel>

class TInfoLabel : public QLabel {
    Q_OBJECT
public:
    explicit TInfoLabel(QWidget *AParent = nullptr);
    explicit TInfoLabel(const QString &AText, QWidget *AParent = nullptr);

    // QLabel's, and the change is announced to assistive technology.
    void setText(const QString &AText);
    void clear() { setText(QString()); }

    // The text as it is read aloud: plain (rich text without its markup)
    // and whole (also where the label shows it shortened).
    QString PlainText() const;
};
