// The window system's test interface: injected input, the window list as JSON, and scenarios
// whose transcript is compared with a golden file.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/fenestra/VEvents.h"

namespace qov {

class VJSONObject;
class VWindow;

// Input injected as if from the devices: the events join the event queue.
class VTestInterface {
public:
    VTestInterface() = delete;

    static void InjectMouse(sLONG inKind, Real inX, Real inY, KeyModifiers inModifiers = KM_NONE);
    // Mouse down then mouse up at the point.
    static void InjectClick(Real inX, Real inY, KeyModifiers inModifiers = KM_NONE);
    static void InjectKey(sLONG inKind, const VString& inText, KeyCode inKeyCode = 0, KeyModifiers inModifiers = KM_NONE);
    static void InjectText(const VString& inText);
    static void InjectWheel(Real inX, Real inY, Real inDeltaX, Real inDeltaY, KeyModifiers inModifiers = KM_NONE);
    // A window report (close requested, activated …) for the window.
    static void InjectWindowEvent(VWindow* inWindow, sLONG inKind);
    // A click in the window's close box.
    static void InjectCloseBoxClick(VWindow* inWindow);

    // A menu choice, by menu number and item (from 1) or by the command identifier of its item.
    static void InjectMenuChoice(sLONG inMenu, sLONG inItem, KeyModifiers inModifiers = KM_NONE);
    static void InjectMenuCommand(OsType inCommandID, KeyModifiers inModifiers = KM_NONE);

    // Takes every queued event and hands it to the standard dispatcher; runs the main-loop items.
    static void DispatchPendingEvents();

    // The open windows, front to back: [{"id", "title", "class", "band", "frame": [x, y, w, h],
    // "visible", "active", "focus", "modal", "capture", "sheetParent", "invalid": [x, y, w, h],
    // "values": {name: text} when the content shows any}].
    static std::string ListWindowsJSON();
};

// Runs a JSON scenario: {"screens": [...], "steps": [{"do": "...", ...}, ...]}. Windows are named by
// the steps that create them. Every line of the window server's transcript is kept, with the lines
// of "list" steps (the window list as JSON) and the errors of steps that could not run.
//
// Steps: create (name, class, attributes (bit numbers), frame, title, show), show, hide, select, close
// (window), mouseDown, mouseUp, mouseDragged, mouseMoved, click (at, modifiers), key (text, keyCode, modifiers: key down and
// up), text (text), wheel (at, delta), drag (window, to, modifiers), resize (window, size), zoom,
// closeBox (window), list, pump; menuBar (menus: [{menu, title, items: [{text, enabled, key, mark,
// modifiers, command, subMenu}]}], installed as the bar, menus opened by an item being its sub-menus),
// menus (the installed bar as JSON), menu (menu and item, or command: a menu choice), popUpChoice
// (item, and menu for a sub-menu's: the choice in the next pop-up menu; no item dismisses it).
class VScenario {
public:
    using StepHandler = std::function<bool(const VJSONObject& inStep, VScenario& ioScenario)>;

    VScenario();
    ~VScenario();

    // Steps the window system does not know go to the handler (an upper layer's steps); a step no
    // one knows is an error.
    void SetStepHandler(StepHandler inHandler) { fStepHandler = std::move(inHandler); }
    // What runs after each input step; by default the events go to the standard dispatcher.
    void SetPump(std::function<void()> inPump) { fPump = std::move(inPump); }

    // Runs the scenario text; false when it does not parse or a step failed (the transcript says which).
    bool Run(const std::string& inJSON);
    const std::vector<std::string>& GetTranscript() const { return fTranscript; }
    std::string GetTranscriptText() const;

    void NameWindow(const std::string& inName, VWindow* inWindow);
    VWindow* FindWindow(const std::string& inName) const;
    void AddLine(const std::string& inLine) { fTranscript.push_back(inLine); }
    void Pump();

    // Helpers for step handlers.
    static std::string GetString(const VJSONObject& inStep, const char* inName);
    static std::vector<Real> GetNumbers(const VJSONObject& inStep, const char* inName);
    static KeyModifiers GetModifiers(const VJSONObject& inStep);

private:
    bool _RunStep(const VJSONObject& inStep);
    bool _InstallMenuBar(const VJSONObject& inStep);

    std::vector<std::string> fTranscript;
    std::map<std::string, VWindow*> fWindows;   // retained
    StepHandler fStepHandler;
    std::function<void()> fPump;
};

// Compares a transcript with a golden file; with ZQ_UPDATE_GOLDEN=1 in the environment the file is
// written instead. Answers an empty text when they agree, else what differs.
std::string CompareWithGoldenFile(const std::string& inText, const std::string& inPath);

}  // namespace qov
