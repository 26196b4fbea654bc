// help.cpp — the help menu, its four topic pages and the guided demo.
#include "help.h"

#include <array>
#include <cstddef>

#include "board.h"
#include "graphics.h"
#include "io.h"
#include "mouse.h"
#include "platform/platform.h"

// Runs the help section on a board of its own: the caller's game is saved, a 5 by 5 game is set up
// behind the pages, and the saved game comes back at the end. A topic page is composed in the
// buffer (video page 1), copied out with ShowBuffer, then written on letter by letter on the
// screen (page 0). Control comes back as button indices: 1 to 5 open a topic or the demo, 6 is
// Done, 7 goes on and 8 repeats a demo step. CreateHelpButtonList has to run first, because the
// waiting loops poll the lists it builds.
ButtonList helpmenu = nullptr;
ButtonList donehelpmenu = nullptr;
ButtonList demomenu = nullptr;

namespace {

// Letters of the help texts appear one by one, 3 ms apart.
constexpr int HelpLetterDelay = 3;
constexpr int HelpLineGap = 7;

template <std::size_t N>
void SlowLines(int x, int y, const std::array<const char *, N> &lines)
{
    // Entries go to SlowPutText unchecked, so the list must hold no null pointers; DemoClick
    // prints its intro lines, which may be null, with a loop of its own.
    for (const char *line : lines) {
        SlowPutText(x, y, line, HelpLetterDelay);
        y += HelpLineGap;
    }
}

// Polls the list until a button is chosen; the pointer follows the mouse.
int WaitForButton(ButtonList list)
{
    int choice;
    // CheckButtonInput gives 0 both for no choice yet and for a null list, so the list must exist
    // or this loop does not end.
    while ((choice = CheckButtonInput(list)) == 0)
        Mouse(MOUSE_REFRESH);
    return choice;
}

// Polls the list until a button is chosen, leaving the pointer where it is.
int WaitForButtonStill(ButtonList list)
{
    int choice;
    while ((choice = CheckButtonInput(list)) == 0) {
    }
    return choice;
}

constexpr std::array<const char *, 6> HelpMenuText = {
    "For a brief explanation of the options on the main",
    "menu or the game menu, choose \"Main Menu Options\"",
    "or \"Game Menu Options\". To find out what your goal ",
    "is during play, select \"Game Objectives\". \"How the",
    "game works\" details a little more of the game play. ",
    "\"Play Demo\" shows you how to play.",
};

constexpr std::array<const char *, 13> MainMenuText = {
    "To select options on the menus left click them with the",
    "mouse or press the letter in red on the button. \"Start\"",
    "starts a game using the current board size and puzzle",
    "steps settings. To change these settings, or the mouse",
    "sensitivity settings, increment or decrement them by one",
    "with the \"+\" and \"-\" buttons on either side of the",
    "number, or select the corresponding option (\"Set Mouse",
    "Hor. Speed\", \"Board Size\", ...) and enter an appropriate",
    "number. The range for mouse settings is 1-100, the board",
    "size can be 3-5, and the puzzle steps varies depending",
    "on the board size. To save the current mouse, board ",
    "size, and puzzle steps settings, select the \"Save\"",
    "option. \"Exit\" will take you back to DOS or Windows.",
};

constexpr std::array<const char *, 12> GameMenuText = {
    "To select options on the menus left click them with the",
    "mouse or press the letter in red on the button. \"Restart\"",
    "resets the board to its starting configuration and your",
    "\"moves so far\" to 0. \"Try a New Board\" creates a new",
    "puzzle that takes same as many steps to solve. \"Back to",
    "the Main Menu\" takes you back to the main menu. To",
    "change the mouse sensitivity settings, increment or ",
    "decrement them by one with the \"+\" and \"-\" buttons on",
    "either side of the number, or select the corresponding",
    "option and enter an appropriate number. The range for",
    "mouse settings is 1-100. To save the current settings,",
    "select the \"Save\" option.",
};

constexpr std::array<const char *, 9> ObjectText = {
    "The object of the game is to \"knock out\" all the smiling",
    "faces in as few moves as possible (\"puzzles steps\"",
    "shows the best you can do). During play, you will come",
    "across the above three faces. The game is not over",
    "until all the smiling faces (left face) have been",
    "knocked out (middle face). If you hold down the mouse",
    "button on a face, you will see the surprised face ",
    "(right face). Don't be decieved when only a few smiling",
    "faces are left. You may still be far from the end.",
};

// From y = 50 the 15th line starts at 50 + 14 * 7 = 148; one more, at 155, would touch the Done
// button, whose top is 160. The array size must match the number of lines, as missing entries
// become null pointers.
constexpr std::array<const char *, 15> HowToPlayText = {
    "When you start a game, you see a set of faces, some",
    "smiling, the rest knocked out (see help on game objectives",
    "for details). What you want to do, is knock out all the",
    "faces by clicking on as few as possible. When you click on",
    "a face, 3, 4, or 5 faces will change. The face you choose,",
    "along with the ones immediately to its right, left, top, and",
    "bottom, will change from smiling to knocked out or from",
    "knocked out to smiling. Corner faces only change 3, and",
    "edge faces only change 4. In a correct solution, you will",
    "never need to click the same face twice. That is the same",
    "as not having clicked it at all, because you change the",
    "faces, and then change them back to how they were. For",
    "examples of what happens in play, select \"Done\" and then",
    "choose the \"Play Demo\" option, or just play a game and ",
    "figure it out.   Happy playing!",
};

// The dimmed help board with a raised plate and a sunken frame inside it.
void DrawHelpPlate(int x1, int y1, int x2, int y2)
{
    // FadeScreen comes before the plate so that the board is dimmed and the plate is not. Page 1
    // is still current on return.
    SetVideoPage(1);
    ClearScreen();
    DrawBoard();
    FadeScreen();
    DrawButton(x1, y1, x2, y2, "", -1);
    PushButton(x1 + 2, y1 + 2, x2 - 2, y2 - 2);
}

// A topic page's plate on the screen, ready for its black titles.
void OpenTopicPage(int x1, int y1, int x2, int y2)
{
    DrawHelpPlate(x1, y1, x2, y2);
    // The plate is shown before the switch to page 0, because the titles and text that follow go
    // straight to the screen and a later ShowBuffer would cover them.
    ShowBuffer();
    SetVideoPage(0);
    SetColor(0, 0);
    SetTextSize(8);
}

// The part every topic page shares after its picture: body text, "Done".
template <std::size_t N>
void FinishTopicPage(int x, int y, const std::array<const char *, N> &body)
{
    SetTextSize(5);
    SlowLines(x, y, body);
    DrawButtons(donehelpmenu);
    Mouse(MOUSE_SHOW);
    // The list holds just the Done button, so the result is dropped. Its index 6 therefore closes
    // the topic page without ending the loop in Help.
    WaitForButton(donehelpmenu);
}

}  // namespace

// Right and bottom are passed as 0 because CreateButton works out the corners from the caption; it
// also stores the text size in force, which DrawButtons uses later. The number after the caption
// picks the hot-key letter: 5 in "Game Objectives" is the O, since G already belongs to "Game Menu
// Options".
void CreateHelpButtonList()
{
    ButtonList b;
    helpmenu = b = CreateButton(50, 100, 0, 0, "Main Menu Options", 0, 1);
    b = b->next = CreateButton(50, 115, 0, 0, "Game Menu Options", 0, 2);
    b = b->next = CreateButton(50, 130, 0, 0, "Game Objectives", 5, 3);
    b = b->next = CreateButton(160, 100, 0, 0, "How the game works", 0, 4);
    b = b->next = CreateButton(160, 115, 0, 0, "Play Demo", 0, 5);
    // This button is both the tail of helpmenu and a one-button list. The two pointers share the
    // node, so destroying helpmenu frees it too and donehelpmenu must not be destroyed separately.
    donehelpmenu = b->next = CreateButton(145, 160, 0, 0, "Done", 0, 6);

    demomenu = b = CreateButton(245, 175, 0, 0, "Done", 0, 6);
    b = b->next = CreateButton(215, 160, 0, 0, "Next Step", 0, 7);
    b->next = CreateButton(275, 160, 0, 0, "Redo", 0, 8);
}

void DrawHelpMenu()
{
    DrawHelpPlate(30, 20, 289, 179);
    SetColor(0, 0);
    SetTextSize(8);
    PutText(88, 25, "Pimbly Help");
    SetTextSize(5);
    int y = 40;
    for (const char *line : HelpMenuText) {
        PutText(35, y, line);
        y += HelpLineGap;
    }
    DrawButtons(helpmenu);
    Mouse(MOUSE_SHOW);
    ShowBuffer();
}

void Help()
{
    // The help board uses the same globals as the real game, so SaveGame has to come before
    // boardsize and steps change. The sprites depend on boardsize, so MakeSmiles follows that
    // assignment.
    SaveGame();
    boardsize = 5;
    MakeSmiles();
    steps = 10;
    NewGame();

    Mouse(MOUSE_WHOLESCREEN);
    DrawHelpMenu();
    SetVideoPage(0);

    int choice = 0;
    while (choice != 6) {
        choice = CheckButtonInput(helpmenu);
        switch (choice) {
        case 1: HelpMainMenu(); break;
        case 2: HelpGameMenu(); break;
        case 3: HelpObject(); break;
        case 4: HelpHowToPlay(); break;
        case 5:
            NewGame();
            HelpDemo();
            // HelpDemo narrows the pointer's range and returns on Done without widening it, so it
            // is widened here.
            Mouse(MOUSE_WHOLESCREEN);
            break;
        case 0: Mouse(MOUSE_REFRESH); break;
        default: break;
        }
        if (choice >= 1 && choice <= 5)
            DrawHelpMenu();
    }

    SetVideoPage(1);
    // MakeSmiles has to follow RestoreGame, because the sprites still have the size for the 5 by 5
    // help board.
    RestoreGame();
    MakeSmiles();
}

void HelpMainMenu()
{
    OpenTopicPage(20, 20, 299, 179);
    PutText(40, 25, "Pimbly Help - Main Menu");
    FinishTopicPage(25, 40, MainMenuText);
}

void HelpGameMenu()
{
    OpenTopicPage(20, 20, 299, 179);
    PutText(40, 25, "Pimbly Help - Game Menu");
    FinishTopicPage(25, 40, GameMenuText);
}

void HelpObject()
{
    DrawHelpPlate(20, 10, 299, 179);

    // The three faces, each in a sunken frame, reduced from full-width sprites.
    PushButton(73, 33, 127, 87);
    PushButton(133, 33, 187, 87);
    PushButton(193, 33, 247, 87);
    ShowBuffer();
    // A board of one face gives the largest sprites, to be scaled down into the frames. They are
    // drawn in the current page, here the buffer, so the page is put on the screen first and
    // SaveScreen fetches it back afterwards.
    boardsize = 1;
    MakeSmiles();
    SaveScreen();
    PutScaledImage(75, 35, 125, 85, smile);
    PutScaledImage(135, 35, 185, 85, outsmile);
    PutScaledImage(195, 35, 245, 85, surprisedsmile);
    ShowBuffer();
    // Back to the help board's size before anything draws the board again. Doing it after
    // ShowBuffer and before the switch to page 0 keeps the sprite drawing out of sight.
    boardsize = 5;
    MakeSmiles();
    SetVideoPage(0);

    SetColor(0, 0);
    SetTextSize(8);
    PutText(88, 15, "Pimbly Help");
    PutText(104, 24, "Game Objective");
    FinishTopicPage(25, 90, ObjectText);
}

void HelpHowToPlay()
{
    OpenTopicPage(10, 20, 309, 179);
    PutText(88, 25, "Pimbly Help");
    PutText(116, 34, "How To Play");
    FinishTopicPage(15, 50, HowToPlayText);
}

// ---- The guided demo ----------------------------------------------------

namespace {

constexpr int DemoHold = 500;  // ms the pressed face is shown
// The moves run from c = 0 to 16, so a corner glide goes from 100 to 100 - 5 * 16 = 20, the centre
// of face 0.
constexpr int DemoGlideMoves = 17;

// One scripted click. For a glide to end on the face, startx + 16 * stepx must equal facex * 40 +
// 20, and likewise for y; otherwise the pointer jumps when the face is pressed.
struct DemoStep {
    int startx, starty;  // where the pointer starts
    int stepx, stepy;    // pixels per glide move (0, 0: no glide)
    int facex, facey;
    std::array<const char *, 3> intro;  // null for an absent line
    std::array<const char *, 6> explanation;
};

constexpr DemoStep CornerStep = {
    100, 100, -5, -5, 0, 0,
    {"First, watch what", "happens when I click", "on a corner face."},
    {"As you can see, the", "face in the top left", "corner, along with", "the face next to it",
     "and below it changed,", "for a total of 3."},
};

constexpr DemoStep EdgeStep = {
    20, 20, 5, 0, 2, 0,
    {"Now, let's try a face", "on the top edge.", nullptr},
    {"Here, the face I", "clicked on, along", "with the ones to the", "left, right, and",
     "bottom changed, for", "a total of 4 faces."},
};

constexpr DemoStep MiddleStep = {
    100, 20, 0, 5, 2, 2,
    {"Now for a face that", "doesn't touch any", "edges."},
    {"This time, 5 faces", "changed- the one", "I clicked along", "with the ones to",
     "the right, left, top", "and bottom."},
};

// Clicks the face of MiddleStep again, so it has to come straight after it; the pointer is already
// at the centre, 2 * 40 + 20 = 100, and needs no glide.
constexpr DemoStep ClickTwiceStep = {
    100, 100, 0, 0, 2, 2,
    {"Watch what happens", "when I click again", "in the same spot."},
    {"You'll notice that", "it changed the", "board back to how", "it was before I",
     "clicked the face the", "previous time."},
};

// One click step: glide to the face, hold it, click it, explain.
int DemoClick(const DemoStep &step)
{
    const int cx = step.facex * 40 + 20;  // the face's centre (40-pixel faces)
    const int cy = step.facey * 40 + 20;

    // Repaints board and panel, which also clears a face left drawn as pressed when the previous
    // step was cut short.
    DrawDemoMenu();
    Mouse(MOUSE_SETPOS, step.startx, step.starty);
    Mouse(MOUSE_SHOW);

    SetColor(0, 0);
    int y = 40;
    for (const char *line : step.intro) {
        if (line)
            SlowPutText(215, y, line, HelpLetterDelay);
        y += HelpLineGap;
    }

    if (step.stepx != 0 || step.stepy != 0) {
        long last = I_Clock();
        int c = 0;
        for (;;) {
            // A choice ends the step at once. Change has not run yet, so the board itself is
            // unaltered and a Redo starts from the same position.
            if (int choice = CheckButtonInput(demomenu))
                return choice;
            if (c >= DemoGlideMoves)
                break;
            long now = I_Clock();
            if (now != last) {
                last = now;
                Mouse(MOUSE_SETPOS, step.startx + step.stepx * c, step.starty + step.stepy * c);
                Mouse(MOUSE_REFRESH);
                ++c;
            }
            I_IdleUntil(last + 1);  // the next step, a tick on
        }
    }

    PushFace(step.facex, step.facey);
    Mouse(MOUSE_SETPOS, cx, cy);
    Mouse(MOUSE_SHOW);

    long start = I_Clock();
    do {
        if (int choice = CheckButtonInput(demomenu))
            return choice;
        I_IdleUntil(start + DemoHold);
    } while (I_Clock() - start < DemoHold);

    Change(step.facex, step.facey);
    // The intro lines were written on the screen alone, so SaveScreen must bring them into the
    // buffer before the board is redrawn there and ShowBuffer copies it all out.
    SaveScreen();
    SetVideoPage(1);
    DrawBoard();
    SetVideoPage(0);
    ShowBuffer();
    Mouse(MOUSE_SETPOS, cx, cy);
    Mouse(MOUSE_SHOW);

    SetColor(0, 0);
    SlowLines(215, 70, step.explanation);
    SetColor(0, 100);
    SlowPutText(210, 120, "Press 'N' to continue", 20);
    return WaitForButtonStill(demomenu);
}

}  // namespace

void DrawDemoMenu()
{
    SetVideoPage(1);
    ClearScreen();
    DrawBoard();
    DrawButton(200, 0, 319, 199, "", -1);
    PushButton(202, 2, 317, 197);
    ShowBuffer();
    SetVideoPage(0);
    SetColor(0, 0);
    SetTextSize(5);
    PutText(215, 10, "Pimbly Help");
    PutText(235, 17, "Game Demo");
    PutText(230, 137, "Use keyboard");
    PutText(230, 144, "for options.");
    // DrawButtons sets the text size stored in the buttons, so the step's text that follows is
    // written in that size, not in the 5 set above.
    DrawButtons(demomenu);
}

int DemoCorner() { return DemoClick(CornerStep); }
int DemoEdge() { return DemoClick(EdgeStep); }
int DemoMiddle() { return DemoClick(MiddleStep); }
int DemoClickTwice() { return DemoClick(ClickTwiceStep); }

int DemoSolution()
{
    int cursteps = GetMinSteps();
    DrawDemoMenu();
    SetColor(0, 0);
    SlowLines(215, 40, std::array<const char *, 4>{"This puzzle has the", "settings :",
                                                   "board size : 5", "steps :"});
    // The fourth line above starts at 40 + 3 * 7 = 61, so the number lands on the "steps :" row.
    PutInt(255, 61, int16_t(cursteps));
    SlowLines(215, 70, std::array<const char *, 5>{"Watch as I show", "the solution, or",
                                                   "press 'D' now.", "This is the last",
                                                   "step in the demo."});
    Mouse(MOUSE_SHOW);
    // A nonzero result is the button chosen during the solution; 0 goes on to the closing prompt.
    if (int choice = Solve(demomenu))
        return choice;
    SetColor(0, 100);
    SlowPutText(207, 120, "Press 'N' or 'D' to end.", 20);
    return WaitForButtonStill(demomenu);
}

void HelpDemo()
{
    // Five 40-pixel faces fill x = 0 to 199, so the pointer stays by the board and cannot reach
    // the demo buttons, which start at x = 215; hence the panel's note to use the keyboard.
    Mouse(MOUSE_XRANGE, 0, 200);

    int (*const clicksteps[])() = {DemoCorner, DemoEdge, DemoMiddle, DemoClickTwice};
    for (auto step : clicksteps) {
        int choice;
        // Redo runs the step again without resetting the board: if the click was already made, the
        // same face is clicked once more and the faces flip back. Next Step (7) leaves this loop
        // and moves on.
        while ((choice = step()) == 8) {
        }
        if (choice == 6)
            return;
    }

    int choice;
    do {
        // Each round needs its own puzzle, since a Redo may come after the last one has been
        // partly or wholly solved.
        NewGame();
        choice = DemoSolution();
        if (choice == 6)
            return;
    } while (choice == 8);

    Mouse(MOUSE_WHOLESCREEN);
}
