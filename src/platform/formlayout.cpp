/*
 * Sets widgets' geometry and windows' fixed size from twips, each measure turned to pixels: 1500
 * twips give 100.
 */
#include "platform/formlayout.h"

#include <QWidget>

void FormLayout::place(QWidget &widget, int left, int top, int width, int height)
{
    widget.setGeometry(pixels(left), pixels(top), pixels(width), pixels(height));
}

void FormLayout::fixSize(QWidget &window, int width, int height)
{
    window.setFixedSize(pixels(width), pixels(height));
}
