// The loop of every menu: the screen drawn, one choice read (the first
// character of the typed line), its action carried out; the leaving choice
// ends the loop, and a character that is no choice draws the menu again.
#pragma once

#include <functional>
#include <initializer_list>

class Console;

struct MenuChoice {
    char key;
    std::function<void()> action;
};

void RunMenu(Console& console, const std::function<void()>& draw, std::initializer_list<MenuChoice> choices, char leave = '0');
