/* A tiny X11 driver for the end-to-end test: finds top-level windows by title, reports their place,
   clicks and types through the XTest extension and asks a window to close as a window manager would.

   xdriver find <title>            -> "<id> <x> <y> <width> <height>" (root coordinates), exit 1 if none
   xdriver click <x> <y>           -> moves the pointer there and clicks button 1
   xdriver wheel <x> <y> <n>       -> moves the pointer there and turns the wheel n steps (n > 0 down, n < 0 up)
   xdriver rclick <x> <y>          -> moves the pointer there and clicks button 3
   xdriver hover <x> <y>           -> moves the pointer there in small steps, no button
   xdriver type <text>             -> types the text key by key (printable ASCII; Shift where needed)
   xdriver windows <title>         -> one line "<id> <x> <y> <width> <height>" per viewable window of that
                                      title, topmost last (a menu and its submenus share one title)
   xdriver bdrag <button> <key|-> <x0> <y0> <x1> <y1>
                                   -> drags with that button (1 left, 3 right) while holding the key
                                      (a keysym name such as Control_L, or - for none)
   xdriver key <keysym name>       -> presses and releases the key (e.g. Return, Escape, Down)
   xdriver close <title>           -> sends WM_DELETE_WINDOW to the window
   xdriver focused <title>         -> exit 0 when the keyboard focus is in the window, 1 otherwise
   xdriver move <title> <x> <y>    -> moves the window
   xdriver painted <title> <w0> <h0> <rrggbb> <ms>
                                   -> waits (up to ms) until the part of the window beyond w0 x h0 shows
                                      neither white nor the colour rrggbb (what X fills area not painted yet
                                      with) on more than 5 % of its pixels; prints the milliseconds it took
                                      (exit 0) or the share still unpainted (exit 1)
   xdriver wm                      -> exit 0 when a window manager runs (it names itself on the root window)
   xdriver watchshow <title> <ms> <rrggbb>
                                   -> for up to ms milliseconds, and 2 s after the window first shows, every
                                      20 ms while it shows: one line
                                      "<ms> <x> <y> <width> <height> <white share> <rrggbb share>" (shares of
                                      its pixels that are white, and that are the colour given)
   xdriver dragwatch <title> <x0> <y0> <x1> <y1> <w0> <h0> <rrggbb> <ms>
                                   -> drags as "drag" does and watches the window meanwhile and for ms
                                      milliseconds after the release: one line per look,
                                      "<ms since the press> <d|r> <pointer x> <pointer y> <x> <y> <width>
                                      <height> <unpainted share> <pixel hash>" (d while the button is down,
                                      r after the release; the share as "painted" counts it, beyond w0 x h0,
                                      and the hash of a sample of the window's pixels, to see when they
                                      settle, read only after the release: -1 and 0 before);
                                      and "0 P <ns>" at the press, "<ms> R <ns>" at the release (the
                                      monotonic clock's nanoseconds)
   xdriver watch <title> <w0> <h0> <rrggbb> <ms>
                                   -> the looks of "dragwatch" after its release, for ms milliseconds
   xdriver resize <title> <w> <h>  -> asks the window manager to give the window that size (as a pager
                                      does, _NET_MOVERESIZE_WINDOW)
   xdriver atoms                   -> interns the window-manager atoms (JUCE only uses those that exist
                                      when it starts; a bare X server without a window manager has none) */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static int titleMatches (Display* d, Window w, const char* title)
{
    XTextProperty property;
    if (! XGetWMName (d, w, &property) || property.value == NULL)
        return 0;
    /* JUCE stores the title as UTF-8; the titles looked for are plain ASCII. */
    const int match = property.nitems == strlen (title) && memcmp (property.value, title, property.nitems) == 0;
    XFree (property.value);
    if (! match)
        return 0;
    XWindowAttributes a;
    return XGetWindowAttributes (d, w, &a) && a.map_state == IsViewable;
}

/* Visits the tree below w in stacking order (bottom first) and stores up to max matching windows. */
static int collect (Display* d, Window w, const char* title, Window* found, int count, int max)
{
    if (count < max && titleMatches (d, w, title))
        found[count++] = w;
    Window root, parent, *children = NULL;
    unsigned int n = 0;
    if (XQueryTree (d, w, &root, &parent, &children, &n))
    {
        for (unsigned int i = 0; i < n && count < max; ++i)
            count = collect (d, children[i], title, found, count, max);
        if (children != NULL)
            XFree (children);
    }
    return count;
}

static Window search (Display* d, Window w, const char* title)
{
    Window found = 0;
    return collect (d, w, title, &found, 0, 1) == 1 ? found : 0;
}

static void printPlace (Display* d, Window w)
{
    XWindowAttributes a;
    XGetWindowAttributes (d, w, &a);
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates (d, w, DefaultRootWindow (d), 0, 0, &x, &y, &child);
    printf ("%lu %d %d %d %d\n", (unsigned long) w, x, y, a.width, a.height);
}

static void click (Display* d, unsigned int button, int x, int y)
{
    XTestFakeMotionEvent (d, -1, x, y, 0);
    XSync (d, False);
    usleep (100000);
    XTestFakeButtonEvent (d, button, True, 0);
    XSync (d, False);
    usleep (50000);
    XTestFakeButtonEvent (d, button, False, 0);
    XSync (d, False);
}

static void pressKey (Display* d, KeyCode code, int shifted)
{
    const KeyCode shift = XKeysymToKeycode (d, XK_Shift_L);
    if (shifted)
        XTestFakeKeyEvent (d, shift, True, 0);
    XTestFakeKeyEvent (d, code, True, 0);
    XSync (d, False);
    usleep (30000);
    XTestFakeKeyEvent (d, code, False, 0);
    if (shifted)
        XTestFakeKeyEvent (d, shift, False, 0);
    XSync (d, False);
    usleep (30000);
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

/* The part of a window that lies on the screen (XGetImage refuses a window partly off it), in the
   window's coordinates; NULL when none of it does. */
static XImage* grabOnScreen (Display* d, Window w, const XWindowAttributes* a, int* width, int* height)
{
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates (d, w, DefaultRootWindow (d), 0, 0, &x, &y, &child);
    const int screenWidth = DisplayWidth (d, DefaultScreen (d)), screenHeight = DisplayHeight (d, DefaultScreen (d));
    const int left = x < 0 ? -x : 0, top = y < 0 ? -y : 0;
    *width = (x + a->width > screenWidth ? screenWidth - x : a->width);
    *height = (y + a->height > screenHeight ? screenHeight - y : a->height);
    if (*width <= left || *height <= top)
        return NULL;
    XImage* image = XGetImage (d, w, left, top, (unsigned) (*width - left), (unsigned) (*height - top), AllPlanes, ZPixmap);
    /* Pixels are read relative to the grabbed corner, which is the window's own unless it lies above or left. */
    return left == 0 && top == 0 ? image : (image != NULL ? (XDestroyImage (image), (XImage*) NULL) : NULL);
}

/* The share of the window beyond w0 x h0 that shows white or the colour given (what X fills area not
   painted yet with), and a hash of the window's pixels, from one-pixel rows every `step` rows (grabbing the
   whole window every few milliseconds would keep the X server busy enough to hold up the application it
   watches); -1 and 0 when it cannot be read. */
static double unpaintedShare (Display* d, Window w, const XWindowAttributes* a, int w0, int h0, unsigned long colour,
                              int step, unsigned long* hash)
{
    int x0 = 0, y0 = 0;
    Window child;
    XTranslateCoordinates (d, w, DefaultRootWindow (d), 0, 0, &x0, &y0, &child);
    const int screenWidth = DisplayWidth (d, DefaultScreen (d)), screenHeight = DisplayHeight (d, DefaultScreen (d));
    const int width = x0 + a->width > screenWidth ? screenWidth - x0 : a->width;
    const int height = y0 + a->height > screenHeight ? screenHeight - y0 : a->height;
    *hash = 0;
    if (x0 < 0 || y0 < 0 || width <= 0 || height <= 0)
        return -1.0;
    const int cr = (int) ((colour >> 16) & 0xff), cg = (int) ((colour >> 8) & 0xff), cb = (int) (colour & 0xff);
    long blank = 0, seen = 0;
    unsigned long h = 1469598103934665603UL;
    for (int y = step / 2; y < height; y += step)
    {
        XImage* row = XGetImage (d, w, 0, y, (unsigned) width, 1, AllPlanes, ZPixmap);
        if (row == NULL)
            return -1.0;
        for (int x = 0; x < width; x += 3)
        {
            const unsigned long p = XGetPixel (row, x, 0);
            h = (h ^ (p & 0xffffff)) * 1099511628211UL;
            if (y < h0 && x < w0)
                continue;
            const int r = (int) ((p >> 16) & 0xff), g = (int) ((p >> 8) & 0xff), b = (int) (p & 0xff);
            ++seen;
            if ((r >= 250 && g >= 250 && b >= 250) || (abs (r - cr) <= 1 && abs (g - cg) <= 1 && abs (b - cb) <= 1))
                ++blank;
        }
        XDestroyImage (row);
    }
    *hash = h;
    return seen > 0 ? (double) blank / (double) seen : 0.0;
}

static long millisecondsSince (const struct timespec* start)
{
    struct timespec now;
    clock_gettime (CLOCK_MONOTONIC, &now);
    return (now.tv_sec - start->tv_sec) * 1000L + (now.tv_nsec - start->tv_nsec) / 1000000L;
}

/* One look: the window's place and size, and (unless phase is 'd': while dragging only the geometry is
   read) what unpaintedShare() gives. */
static void printLook (Display* d, Window w, const struct timespec* start, char phase, int px, int py, int w0, int h0,
                       unsigned long colour)
{
    XWindowAttributes a;
    if (! XGetWindowAttributes (d, w, &a))
        return;
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates (d, w, DefaultRootWindow (d), 0, 0, &x, &y, &child);
    unsigned long hash = 0;
    const double share = phase == 'd' ? -1.0 : unpaintedShare (d, w, &a, w0, h0, colour, 12, &hash);
    printf ("%ld %c %d %d %d %d %d %d %.3f %lx\n", millisecondsSince (start), phase, px, py, x, y, a.width, a.height, share,
            hash);
    fflush (stdout);
}

/* A client message of that type about the window, its data still empty. */
static XEvent clientMessage (Display* d, Window w, const char* type)
{
    XEvent e;
    memset (&e, 0, sizeof (e));
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom (d, type, False);
    e.xclient.format = 32;
    return e;
}

/* A window read while it changes (unmapped, moved partly off screen) gives an error: not fatal here. */
static int ignoreErrors (Display* d, XErrorEvent* e)
{
    (void) d;
    (void) e;
    return 0;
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
    XSetErrorHandler (ignoreErrors);

    if ((strcmp (cmd, "click") == 0 || strcmp (cmd, "rclick") == 0) && argc == 4)
    {
        click (d, cmd[0] == 'r' ? 3 : 1, atoi (argv[2]), atoi (argv[3]));
        return 0;
    }
    if (strcmp (cmd, "hover") == 0 && argc == 4)
    {
        /* From where the pointer is, in ten steps, so that the window under it sees a motion. */
        Window r, c;
        int x0 = 0, y0 = 0, wx, wy;
        unsigned int mask;
        XQueryPointer (d, root, &r, &c, &x0, &y0, &wx, &wy, &mask);
        const int x1 = atoi (argv[2]), y1 = atoi (argv[3]);
        for (int i = 1; i <= 10; ++i)
        {
            XTestFakeMotionEvent (d, -1, x0 + (x1 - x0) * i / 10, y0 + (y1 - y0) * i / 10, 0);
            XSync (d, False);
            usleep (20000);
        }
        return 0;
    }
    if (strcmp (cmd, "type") == 0 && argc == 3)
    {
        for (const char* p = argv[2]; *p != 0; ++p)
        {
            /* Printable ASCII keysyms equal their character codes. */
            const KeySym sym = (KeySym) (unsigned char) *p;
            const KeyCode code = XKeysymToKeycode (d, sym);
            if (code == 0)
            {
                fprintf (stderr, "no key for '%c'\n", *p);
                return 1;
            }
            pressKey (d, code, XkbKeycodeToKeysym (d, code, 0, 0) != sym);
        }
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
    if (strcmp (cmd, "wm") == 0)
    {
        Atom type;
        int format;
        unsigned long n = 0, after;
        unsigned char* data = NULL;
        const Atom check = XInternAtom (d, "_NET_SUPPORTING_WM_CHECK", True);
        const int found = check != None
                          && XGetWindowProperty (d, root, check, 0, 1, False, XA_WINDOW, &type, &format, &n, &after, &data) == Success
                          && n == 1;
        if (data != NULL)
            XFree (data);
        return found ? 0 : 1;
    }
    if (strcmp (cmd, "watchshow") == 0 && argc == 5)
    {
        const int limit = atoi (argv[3]);
        const unsigned long colour = strtoul (argv[4], NULL, 16);
        const int cr = (int) ((colour >> 16) & 0xff), cg = (int) ((colour >> 8) & 0xff), cb = (int) (colour & 0xff);
        struct timespec start, now;
        long firstSeen = -1;
        clock_gettime (CLOCK_MONOTONIC, &start);
        for (;;)
        {
            clock_gettime (CLOCK_MONOTONIC, &now);
            const long elapsed = (now.tv_sec - start.tv_sec) * 1000L + (now.tv_nsec - start.tv_nsec) / 1000000L;
            if (elapsed > limit || (firstSeen >= 0 && elapsed > firstSeen + 2000))
                return 0;
            const Window w = search (d, root, argv[2]);
            XWindowAttributes a;
            if (w != 0 && XGetWindowAttributes (d, w, &a))
            {
                int width = 0, height = 0;
                XImage* image = grabOnScreen (d, w, &a, &width, &height);
                long white = 0, plain = 0, seen = 0;
                if (firstSeen < 0)
                    firstSeen = elapsed;
                for (int y = 0; image != NULL && y < height; y += 4)
                    for (int x = 0; x < width; x += 4)
                    {
                        const unsigned long p = XGetPixel (image, x, y);
                        const int r = (int) ((p >> 16) & 0xff), g = (int) ((p >> 8) & 0xff), b = (int) (p & 0xff);
                        ++seen;
                        white += r >= 250 && g >= 250 && b >= 250;
                        plain += abs (r - cr) <= 1 && abs (g - cg) <= 1 && abs (b - cb) <= 1;
                    }
                if (image != NULL)
                    XDestroyImage (image);
                int x = 0, y = 0;
                Window child;
                XTranslateCoordinates (d, w, root, 0, 0, &x, &y, &child);
                printf ("%ld %d %d %d %d %.3f %.3f\n", elapsed, x, y, a.width, a.height, seen ? (double) white / seen : 0.0,
                        seen ? (double) plain / seen : 0.0);
                fflush (stdout);
            }
            usleep (20000);
        }
    }
    if (strcmp (cmd, "windows") == 0 && argc == 3)
    {
        Window found[64];
        const int n = collect (d, root, argv[2], found, 0, 64);
        for (int i = 0; i < n; ++i)
            printPlace (d, found[i]);
        return n > 0 ? 0 : 1;
    }
    if (argc < 3)
        return 2;
    const Window w = search (d, root, argv[2]);
    if (w == 0)
        return 1;

    if (strcmp (cmd, "find") == 0)
    {
        printPlace (d, w);
        return 0;
    }
    if (strcmp (cmd, "focused") == 0)
    {
        /* The keyboard focus is on the window or on one of its children. */
        Window focus = 0;
        int revert = 0;
        XGetInputFocus (d, &focus, &revert);
        while (focus != 0 && focus != PointerRoot && focus != root)
        {
            if (focus == w)
                return 0;
            Window r, parent, *children = NULL;
            unsigned int n = 0;
            if (! XQueryTree (d, focus, &r, &parent, &children, &n))
                return 1;
            if (children != NULL)
                XFree (children);
            focus = parent;
        }
        return 1;
    }
    if (strcmp (cmd, "close") == 0)
    {
        XEvent e = clientMessage (d, w, "WM_PROTOCOLS");
        e.xclient.data.l[0] = (long) XInternAtom (d, "WM_DELETE_WINDOW", False);
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent (d, w, False, NoEventMask, &e);
        XSync (d, False);
        return 0;
    }
    if (strcmp (cmd, "painted") == 0 && argc == 7)
    {
        const int w0 = atoi (argv[3]), h0 = atoi (argv[4]);
        const unsigned long colour = strtoul (argv[5], NULL, 16);
        const int limit = atoi (argv[6]);
        struct timespec start, now;
        clock_gettime (CLOCK_MONOTONIC, &start);
        double share = 1.0;
        for (;;)
        {
            clock_gettime (CLOCK_MONOTONIC, &now);
            const long elapsed = (now.tv_sec - start.tv_sec) * 1000L + (now.tv_nsec - start.tv_nsec) / 1000000L;
            XWindowAttributes a;
            if (XGetWindowAttributes (d, w, &a) && (a.width > w0 || a.height > h0))
            {
                int width = 0, height = 0;
                XImage* image = grabOnScreen (d, w, &a, &width, &height);
                if (image != NULL)
                {
                    long blank = 0, seen = 0;
                    for (int y = 0; y < height; y += 3)
                        for (int x = (y < h0 ? w0 : 0); x < width; x += 3)
                        {
                            const unsigned long p = XGetPixel (image, x, y);
                            const int r = (int) ((p >> 16) & 0xff), g = (int) ((p >> 8) & 0xff), b = (int) (p & 0xff);
                            const int cr = (int) ((colour >> 16) & 0xff), cg = (int) ((colour >> 8) & 0xff), cb = (int) (colour & 0xff);
                            ++seen;
                            if ((r >= 250 && g >= 250 && b >= 250) || (abs (r - cr) <= 1 && abs (g - cg) <= 1 && abs (b - cb) <= 1))
                                ++blank;
                        }
                    XDestroyImage (image);
                    share = seen > 0 ? (double) blank / (double) seen : 1.0;
                    if (share <= 0.05)
                    {
                        printf ("%ld\n", elapsed);
                        return 0;
                    }
                }
            }
            if (elapsed > limit)
            {
                printf ("unpainted share %.3f after %ld ms\n", share, elapsed);
                return 1;
            }
            usleep (5000);
        }
    }
    if (strcmp (cmd, "dragwatch") == 0 && argc == 11)
    {
        const int x0 = atoi (argv[3]), y0 = atoi (argv[4]), x1 = atoi (argv[5]), y1 = atoi (argv[6]);
        const int w0 = atoi (argv[7]), h0 = atoi (argv[8]), after = atoi (argv[10]);
        const unsigned long colour = strtoul (argv[9], NULL, 16);
        struct timespec start;
        XTestFakeMotionEvent (d, -1, x0, y0, 0);
        XSync (d, False);
        usleep (100000);
        clock_gettime (CLOCK_MONOTONIC, &start);
        printf ("0 P %lld\n", (long long) start.tv_sec * 1000000000LL + start.tv_nsec);
        XTestFakeButtonEvent (d, 1, True, 0);
        XSync (d, False);
        /* The same steps as "drag": twenty, 20 ms apart; the window is looked at after each. */
        for (int i = 1; i <= 20; ++i)
        {
            const long due = 20L * i;
            while (millisecondsSince (&start) < due)
                usleep (1000);
            const int px = x0 + (x1 - x0) * i / 20, py = y0 + (y1 - y0) * i / 20;
            XTestFakeMotionEvent (d, -1, px, py, 0);
            XSync (d, False);
            printLook (d, w, &start, 'd', px, py, w0, h0, colour);
        }
        while (millisecondsSince (&start) < 20L * 20 + 50)
            usleep (1000);
        XTestFakeButtonEvent (d, 1, False, 0);
        XSync (d, False);
        const long released = millisecondsSince (&start);
        struct timespec now;
        clock_gettime (CLOCK_MONOTONIC, &now);
        printf ("%ld R %lld\n", released, (long long) now.tv_sec * 1000000000LL + now.tv_nsec);
        while (millisecondsSince (&start) < released + after)
        {
            printLook (d, w, &start, 'r', x1, y1, w0, h0, colour);
            usleep (5000);
        }
        return 0;
    }
    if (strcmp (cmd, "watch") == 0 && argc == 7)
    {
        const int w0 = atoi (argv[3]), h0 = atoi (argv[4]), limit = atoi (argv[6]);
        const unsigned long colour = strtoul (argv[5], NULL, 16);
        struct timespec start;
        clock_gettime (CLOCK_MONOTONIC, &start);
        while (millisecondsSince (&start) < limit)
        {
            printLook (d, w, &start, 'r', 0, 0, w0, h0, colour);
            usleep (5000);
        }
        return 0;
    }
    if (strcmp (cmd, "resize") == 0 && argc == 5)
    {
        XEvent e = clientMessage (d, w, "_NET_MOVERESIZE_WINDOW");
        /* Width and height given, north-west gravity, from a pager (source 2). */
        e.xclient.data.l[0] = (1L << 10) | (1L << 11) | (2L << 12) | NorthWestGravity;
        e.xclient.data.l[3] = atol (argv[3]);
        e.xclient.data.l[4] = atol (argv[4]);
        XSendEvent (d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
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
