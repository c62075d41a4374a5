// Drive C and the start directory as the host backend sees them: the
// mapping, the listings of their directories, DOS paths resolved to host
// entries, and opening an entry kept beneath its tree (drive.cpp,
// confine.cpp).
#ifndef LOMSAP_HOST_DRIVE_H
#define LOMSAP_HOST_DRIVE_H

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>
#include <dirent.h>      // DT_* entry types
#include <sys/stat.h>
#include <sys/types.h>

namespace host {

extern std::filesystem::path drive_c;    // host directory that is C:\ (empty: none)
// Drive C as the program names it to the user: that directory, or the disk
// image whose private copy it is.
extern std::string drive_c_shown;
// Maps drive C (empty: none) and forgets every directory read so far.
void set_drive_c(const std::filesystem::path &dir);

// The two trees the program may touch: drive C and the start (current)
// directory. Every file is reached from one of them by a path the kernel
// keeps beneath it (openat2 with RESOLVE_BENEATH, or one component at a
// time without following links where that is missing): a symbolic link that
// leads out of its tree is a file that cannot be opened.
enum { ROOT_C, ROOT_START, NROOTS };

// What an entry is, its links followed within its tree.
enum Kind : signed char {
    K_UNKNOWN = -1,
    K_FILE,      // a regular file
    K_DIR,       // a directory
    K_OTHER,     // a FIFO, socket or device: never opened, written or replaced
    K_OUT        // a link that leads out of the tree or nowhere
};

struct Dir;

// One host name of a directory listing.
struct Node {
    std::string name;              // as it is on the host
    mutable unsigned char dtype;   // the entry itself (DT_LNK for a link)
    mutable Kind kind = K_UNKNOWN;
    mutable int attr = -1;         // DOS attribute byte, once asked for
    // The file's status (the link's target for a link), once asked for.
    mutable bool statted = false;
    mutable mode_t mode = 0;
    mutable uid_t uid = 0;
    mutable gid_t gid = 0;
    mutable nlink_t nlink = 0;
    mutable off_t size = 0;
    mutable time_t mtime = 0;
    mutable dev_t dev = 0;
    mutable ino_t ino = 0;
    mutable Dir *sub = nullptr;    // the directory it names, once opened
    mutable unsigned seen = 0;     // for a link: the change count its kind was found at
};

// The host names of a directory that are one DOS name (equal without regard
// to case), in host name order.
struct Group {
    char fcb[11];                  // name and extension padded as DOS compares them
    bool dos;                      // a valid 8.3 DOS name
    std::vector<Node> nodes;
};

// A directory of drive C or of the start directory, read for one action of
// the program (a run without the screen, or one key and what it does: the
// drawing after it, an install) and dropped at the next key: each change
// the program makes is written into the listing as it is made, and what
// another program did meanwhile is what the next action reads. No time of
// a directory is trusted to tell of a change: many file systems keep whole
// seconds or coarser.
struct Dir {
    int root;                      // ROOT_C or ROOT_START
    std::string rel;               // path from the root in host names ("" for the root)
    int fd = -1;                   // the directory, open
    dev_t dev = 0;
    ino_t ino = 0;
    bool read_only = false;        // no write bits, not writable to us, or a read-only mount
    bool fat = false;              // on a FAT file system: real DOS attributes
    bool mount_ro = false;         // on a read-only mount
    signed char tmpfile = -1;      // whether its file system makes unnamed files (-1: not tried)
    bool dead = false;             // removed by the program: its listing dropped
    mutable int guard = 0;         // its protections beyond the mode bits, once asked (files.cpp)
    // Rise at each change to the listing: version at any (an entry added,
    // removed or made anew), erasures at a group's removal, the one change
    // that takes a position in the listing away (locate and a search keep
    // what they found while these stay).
    unsigned version = 0;
    unsigned erasures = 0;
    // By upper-case name; looked up by any string form without a copy.
    using Groups = std::map<std::string, Group, std::less<>>;
    Groups groups;
    // The group of an upper-case name; groups.end() when there is none.
    // The install looks up the names of a listing in its order, and new
    // ones past its last: the group found last and the one after it are
    // tried before a search of the tree, and a name past the last has none.
    Groups::iterator group(std::string_view key)
    {
        if (groups.empty() || groups.rbegin()->first < key)
            return groups.end();
        if (hint_at == erasures) {
            if (hint->first == key)
                return hint;
            auto next = std::next(hint);
            if (next != groups.end() && next->first == key)
                return hint = next;
        }
        auto it = groups.find(key);
        if (it != groups.end()) {
            hint = it;
            hint_at = erasures;
        }
        return it;
    }
    Groups::const_iterator group(std::string_view key) const { return const_cast<Dir *>(this)->group(key); }
    // The group found last, while erasures stays hint_at (no group removed
    // since: its place in the tree is good).
    Groups::iterator hint;
    unsigned hint_at = ~0u;
};

// A DOS path resolved on the host. Each component is matched without regard
// to case: the host name that stands for a DOS name is the first, in host
// name order, that is a regular file or a directory (else the first of
// all), which is also the entry that a directory search shows. A name that
// does not exist takes its upper-case form.
struct Where {
    Dir *dir = nullptr;            // the directory holding the entry; null: path not found
    std::string name;              // the entry's host name, or the new upper-case one
    const Node *node = nullptr;    // null when no entry has the name
    Dir *self = nullptr;           // a path naming a root or "." : that directory
    bool is_root = false;          // the path names a drive's root (or the start directory)
};
Where locate(std::string_view dos_path);
// The entry name (one component) inside a directory.
Where locate_in(Dir *dir, const std::string &name);
// The entry that stands for a group (see above).
const Node &winner(const Dir *d, const Group &g);
// The entry of that exact host name, or null.
const Node *find_exact(const Dir *d, const std::string &name);
// The directory a resolved path names (a root, or an entry that is a
// directory), opened and listed; null when it names no directory.
Dir *as_dir(const Where &w);
// The errno of the last directory that could not be opened or listed.
extern int dir_error;
Kind kind_of(const Dir *d, const Node &n);
// Fills the node's status; false when it cannot be had.
bool stat_node(const Dir *d, const Node &n);
// DOS's read-only: an entry that this process cannot write, or that has no
// write bit at all, so that running as root changes nothing.
bool node_read_only(const Dir *d, const Node &n);

// Opens the entry name of d, kept beneath d's tree; the result of open(2).
int open_in(const Dir *d, const std::string &name, int flags, mode_t mode = 0);

// The listing follows the program's own changes: an entry made, removed,
// or renamed (in every cached directory that is the same one).
void note_added(Dir *d, const std::string &name, unsigned char dtype);
void note_removed(Dir *d, const std::string &name);
// Forgets every directory read so far: at every key, and in tests that
// change the drive behind the program's back between their calls.
void forget_listings();
// A key begins an action: every directory is read afresh (see Dir above).
void new_action();
// Rises whenever the listings are dropped, so that a search record that
// points into them ends: a search lasts no longer than its action.
extern unsigned listing_gen;
// Name and extension padded to 11 characters, as DOS compares them; '*'
// fills the rest of its part with '?'.
void fcb_form(const std::string &n, char out[11]);
// Tests: resolve beneath a tree one component at a time, as where the
// kernel has no openat2.
void resolve_by_steps(bool on);

// Opens path beneath the tree whose root is open as rootfd and whose real
// path is real (confine.cpp); the result of open(2).
int open_beneath(int rootfd, const std::string &real, const std::string &path, int flags, mode_t mode = 0);

// The resolution as host paths, for tests.
struct Resolved {
    std::filesystem::path host;
    bool ok = false;          // the directory part exists
    bool exists = false;      // the last component exists
    bool is_root = false;     // the path names a drive's root directory
    std::filesystem::file_type type = std::filesystem::file_type::not_found;  // links followed
};
Resolved resolve(const std::string &dos_path);

// The install's copy source, net\ below the current directory, gave no
// files; why says what was found ("there is none", "it holds no files",
// "it cannot be read: ..."). The screens say nothing of it, so the program
// tells it on standard error when it ends; a run without the screen puts
// the reason in its step line.
void note_empty_source(const std::string &dos_dir, std::string_view why);
const std::string &empty_source_reason();
void tell_empty_source();

} // namespace host

#endif
