#pragma once

// What the program does while the library keeps it waiting (a row another client has locked, a
// server slow to answer a connection, the background check not done yet): the window goes on
// painting and shows the wait. The window hands one to the connection; without one a wait passes
// without anything shown.
class LibraryWait
{
public:
    virtual ~LibraryWait() = default;
    // Called again and again while a wait lasts, a few tens of milliseconds apart at most.
    virtual void stillWaiting() = 0;
    // Once the wait is over, whatever its outcome.
    virtual void waitOver() = 0;
};
