#pragma once

#include <QProxyStyle>

// Fusion, with what the skinned windows need under any skin: a focused push button shows a
// dotted mark in its text colour however it got the focus (Fusion marks it only after a key
// moved the focus, and a style sheet without an outline draws none). A skin restyles the mark
// with an outline on QPushButton:focus.
class TSkinStyle final : public QProxyStyle {
public:
    TSkinStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
};
