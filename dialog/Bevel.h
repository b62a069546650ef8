#pragma once

#include <QWidget>

namespace plimsek {

// An etched line along the top edge: one pixel of the button-shadow colour with
// one pixel of the button-highlight colour directly beneath it.
class Bevel : public QWidget {
public:
    explicit Bevel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace plimsek
