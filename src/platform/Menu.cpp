#include "platform/Menu.h"

#include "platform/Console.h"

void RunMenu(Console& console, const std::function<void()>& draw, std::initializer_list<MenuChoice> choices, char leave) {
    for (;;) {
        draw();
        const char choice = console.ReadChoice();
        if (choice == leave) return;
        for (const MenuChoice& c : choices) {
            if (c.key == choice) {
                c.action();
                break;
            }
        }
    }
}
