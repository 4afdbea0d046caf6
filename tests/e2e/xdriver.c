/* A tiny X11 driver for the end-to-end test: finds top-level windows by title, reports their place,
   clicks and types through the XTest extension and asks a window to close as a window manager would.

   xdriver find <title>            -> "<id> <x> <y> <width> <height>" (root coordinates), exit 1 if none
   xdriver click <x> <y>           -> moves the pointer there and clicks button 1
   xdriver wheel <x> <y> <n>       -> moves the pointer there and turns the wheel n steps (n > 0 down, n < 0 up)
   xdriver bdrag <button> <key|-> <x0> <y0> <x1> <y1>
                                   -> drags with that button (1 left, 3 right) while holding the key
                                      (a keysym name such as Control_L, or - for none)
   xdriver key <keysym name>       -> presses and releases the key (e.g. Return, Escape, Down)
   xdriver close <title>           -> sends WM_DELETE_WINDOW to the window
   xdriver move <title> <x> <y>    -> moves the window
   xdriver atoms                   -> interns the window-manager atoms (JUCE only uses those that exist
                                      when it starts; a bare X server without a window manager has none) */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static Window search (Display* d, Window w, const char* title)
{
    XTextProperty property;
    if (XGetWMName (d, w, &property) && property.value != NULL)
    {
        /* JUCE stores the title as UTF-8; the titles looked for are plain ASCII. */
        const int match = property.nitems == strlen (title)
                          && memcmp (property.value, title, property.nitems) == 0;
        XFree (property.value);
        if (match)
        {
            XWindowAttributes a;
            if (XGetWindowAttributes (d, w, &a) && a.map_state == IsViewable)
                return w;
        }
    }
    Window root, parent, *children = NULL;
    unsigned int n = 0;
    Window found = 0;
    if (XQueryTree (d, w, &root, &parent, &children, &n))
    {
        for (unsigned int i = 0; i < n && found == 0; ++i)
            found = search (d, children[i], title);
        if (children != NULL)
            XFree (children);
    }
    return found;
}

/* Press the button at (x0, y0) while holding the key (0: none), move to (x1, y1) in small steps, release. */
static void dragWith (Display* d, unsigned button, KeyCode key, int x0, int y0, int x1, int y1)
{
    XTestFakeMotionEvent (d, -1, x0, y0, 0);
    XSync (d, False);
    usleep (100000);
    if (key != 0)
    {
        XTestFakeKeyEvent (d, key, True, 0);
        XSync (d, False);
        usleep (50000);
    }
    XTestFakeButtonEvent (d, button, True, 0);
    XSync (d, False);
    for (int i = 1; i <= 20; ++i)
    {
        usleep (20000);
        XTestFakeMotionEvent (d, -1, x0 + (x1 - x0) * i / 20, y0 + (y1 - y0) * i / 20, 0);
        XSync (d, False);
    }
    usleep (50000);
    XTestFakeButtonEvent (d, button, False, 0);
    XSync (d, False);
    if (key != 0)
    {
        usleep (50000);
        XTestFakeKeyEvent (d, key, False, 0);
        XSync (d, False);
    }
}

int main (int argc, char** argv)
{
    if (argc < 2)
        return 2;
    Display* d = XOpenDisplay (NULL);
    if (d == NULL)
    {
        fprintf (stderr, "cannot open display\n");
        return 2;
    }
    const Window root = DefaultRootWindow (d);
    const char* cmd = argv[1];

    if (strcmp (cmd, "click") == 0 && argc == 4)
    {
        XTestFakeMotionEvent (d, -1, atoi (argv[2]), atoi (argv[3]), 0);
        XSync (d, False);
        usleep (100000);
        XTestFakeButtonEvent (d, 1, True, 0);
        XSync (d, False);
        usleep (50000);
        XTestFakeButtonEvent (d, 1, False, 0);
        XSync (d, False);
        return 0;
    }
    if (strcmp (cmd, "drag") == 0 && argc == 6)
    {
        /* Press at the first point, move to the second in small steps, release there. */
        dragWith (d, 1, 0, atoi (argv[2]), atoi (argv[3]), atoi (argv[4]), atoi (argv[5]));
        return 0;
    }
    if (strcmp (cmd, "bdrag") == 0 && argc == 8)
    {
        const KeyCode key = strcmp (argv[3], "-") == 0 ? 0 : XKeysymToKeycode (d, XStringToKeysym (argv[3]));
        dragWith (d, (unsigned) atoi (argv[2]), key, atoi (argv[4]), atoi (argv[5]), atoi (argv[6]), atoi (argv[7]));
        return 0;
    }
    if (strcmp (cmd, "wheel") == 0 && argc == 5)
    {
        /* X reports wheel steps as presses of buttons 4 (up) and 5 (down). */
        const int steps = atoi (argv[4]);
        const unsigned int button = steps < 0 ? 4 : 5;
        XTestFakeMotionEvent (d, -1, atoi (argv[2]), atoi (argv[3]), 0);
        XSync (d, False);
        usleep (100000);
        for (int i = 0; i < abs (steps); ++i)
        {
            XTestFakeButtonEvent (d, button, True, 0);
            XTestFakeButtonEvent (d, button, False, 0);
            XSync (d, False);
            usleep (50000);
        }
        return 0;
    }
    if (strcmp (cmd, "key") == 0 && argc == 3)
    {
        const KeyCode code = XKeysymToKeycode (d, XStringToKeysym (argv[2]));
        XTestFakeKeyEvent (d, code, True, 0);
        XSync (d, False);
        usleep (50000);
        XTestFakeKeyEvent (d, code, False, 0);
        XSync (d, False);
        return 0;
    }
    if (strcmp (cmd, "atoms") == 0)
    {
        const char* names[] = { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING", "WM_STATE",
                                "WM_CHANGE_STATE", "_NET_WM_STATE", "_NET_WM_NAME", "UTF8_STRING" };
        for (unsigned i = 0; i < sizeof (names) / sizeof (names[0]); ++i)
            XInternAtom (d, names[i], False);
        XSync (d, False);
        return 0;
    }
    if (argc < 3)
        return 2;
    const Window w = search (d, root, argv[2]);
    if (w == 0)
        return 1;

    if (strcmp (cmd, "find") == 0)
    {
        XWindowAttributes a;
        XGetWindowAttributes (d, w, &a);
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates (d, w, root, 0, 0, &x, &y, &child);
        printf ("%lu %d %d %d %d\n", (unsigned long) w, x, y, a.width, a.height);
        return 0;
    }
    if (strcmp (cmd, "close") == 0)
    {
        XEvent e;
        memset (&e, 0, sizeof (e));
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom (d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = (long) XInternAtom (d, "WM_DELETE_WINDOW", False);
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent (d, w, False, NoEventMask, &e);
        XSync (d, False);
        return 0;
    }
    if (strcmp (cmd, "move") == 0 && argc == 5)
    {
        XMoveWindow (d, w, atoi (argv[3]), atoi (argv[4]));
        XSync (d, False);
        return 0;
    }
    return 2;
}
