// Copies made ahead of their commands. When a file of a directory is copied
// into another directory, the next files of the same directory (in the
// order a search lists them) are likely to follow, one command each: a few
// worker threads copy them meanwhile into unnamed files (O_TMPFILE) of the
// target directory. When a command comes for one of them it checks the
// source is as it was copied and only names the copy; every check and every
// answer is the command's own, made when it runs. A copy made ahead and
// never asked for has no name and vanishes when it is dropped, or when the
// program ends however it ends, so nothing of it can be seen on the drive.
//
// Copies made ahead take room on the disk; so that no command finds less
// room than it would have without them, every copy made ahead is dropped
// before a command's own copy that failed is tried again, and before any
// other file operation.
#include "host.h"

#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

struct Job {
    // Which copy it is: the source directory and name, the target directory.
    dev_t sdev;
    ino_t sino;
    std::string name;
    dev_t ddev;
    ino_t dino;
    // What the worker needs, all by value: it touches no listing.
    int rootfd;
    std::string real, path;  // the source beneath its tree's root
    int dirfd;               // the target directory
    // The result.
    bool done = false, ok = false;
    bool skipped = false;    // left to its command: too much room taken already
    off_t bytes = 0;         // room counted for it
    int out = -1;
    struct stat st {};
};

constexpr int WORKERS = 4;
constexpr size_t MAX_JOBS = 12;                  // copies made ahead at most
constexpr off_t MAX_BYTES = 64 << 20;            // and the room they take
// Below this size a copy costs less than handing it to a worker: the
// unnamed files of several threads at once wait on the file system's
// shared locks.
constexpr off_t MIN_SIZE = 64 << 10;

// Never destroyed: detached workers may still wait on them at exit.
std::mutex *mu = new std::mutex;
std::condition_variable *work_cv = new std::condition_variable;   // a job to begin
std::condition_variable *done_cv = new std::condition_variable;   // a job ended
std::vector<Job *> jobs;         // every job not yet taken or dropped, oldest first
size_t next_job;                 // the first that no worker has begun
int running;                     // workers alive
int busy;                        // workers on a job
off_t bytes_ahead;               // room the copies under way or made take

void do_job(Job *j)
{
    int in = open_beneath(j->rootfd, j->real, j->path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    bool ok = in >= 0 && fstat(in, &j->st) == 0 && S_ISREG(j->st.st_mode);
    if (ok) {
        // Within the bound on room taken, or left to its command.
        std::lock_guard<std::mutex> g(*mu);
        if (bytes_ahead > 0 && bytes_ahead + j->st.st_size > MAX_BYTES) {
            j->skipped = true;
            ok = false;
        } else {
            j->bytes = j->st.st_size;
            bytes_ahead += j->bytes;
        }
    }
    int out = ok ? openat(j->dirfd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666) : -1;
    ok = out >= 0 && copy_data(in, out, j->st.st_size);
    if (in >= 0)
        close(in);
    if (!ok && out >= 0) {
        close(out);
        out = -1;
    }
    j->out = out;
    j->ok = ok;
}

void *worker(void *)
{
    std::unique_lock<std::mutex> g(*mu);
    for (;;) {
        work_cv->wait(g, [] { return next_job < jobs.size(); });
        Job *j = jobs[next_job++];
        busy++;
        g.unlock();
        do_job(j);
        g.lock();
        j->done = true;
        busy--;
        done_cv->notify_all();
    }
}

// Drops every job and the temporary files they held open.
void forget_jobs()
{
    for (Job *j : jobs) {
        if (j->out >= 0)
            close(j->out);
        delete j;
    }
    jobs.clear();
    next_job = 0;
    bytes_ahead = 0;
}

// A forked child has none of the parent's workers: it starts afresh.
void in_child()
{
    mu = new std::mutex;
    work_cv = new std::condition_variable;
    done_cv = new std::condition_variable;
    forget_jobs();
    running = busy = 0;
}

bool start_workers()
{
    static bool registered = false;
    if (!registered) {
        pthread_atfork(nullptr, nullptr, in_child);
        registered = true;
    }
    while (running < WORKERS) {
        pthread_t t;
        pthread_attr_t a;
        pthread_attr_init(&a);
        pthread_attr_setdetachstate(&a, PTHREAD_CREATE_DETACHED);
        pthread_attr_setstacksize(&a, 256 << 10);
        int rc = pthread_create(&t, &a, worker, nullptr);
        pthread_attr_destroy(&a);
        if (rc != 0)
            break;
        running++;
    }
    return running > 0;
}

Job *find_job(dev_t sdev, ino_t sino, const std::string &name, dev_t ddev, ino_t dino)
{
    for (Job *j : jobs)
        if (j->sdev == sdev && j->sino == sino && j->name == name && j->ddev == ddev && j->dino == dino)
            return j;
    return nullptr;
}

bool enabled = true;

} // namespace

void copies_ahead(bool on)
{
    drop_ahead();
    enabled = on;
}

bool drop_ahead()
{
    if (jobs.empty())
        return false;
    std::unique_lock<std::mutex> g(*mu);
    // Jobs not begun are taken back; those under way are waited for.
    for (size_t k = next_job; k < jobs.size(); k++)
        jobs[k]->done = true;
    next_job = jobs.size();
    done_cv->wait(g, [] { return busy == 0; });
    forget_jobs();
    return true;
}

bool take_ahead(const Dir *src, const std::string &name, const Dir *dst, Ahead &a)
{
    if (jobs.empty())
        return false;
    std::unique_lock<std::mutex> g(*mu);
    Job *j = find_job(src->dev, src->ino, name, dst->dev, dst->ino);
    if (!j)
        return false;
    done_cv->wait(g, [j] { return j->done; });
    if (!j->ok && !j->skipped) {
        // It may have failed for want of room that the others take.
        g.unlock();
        drop_ahead();
        return false;
    }
    bool ok = j->ok;
    a.out = j->out;
    a.st = j->st;
    bytes_ahead -= j->bytes;
    for (size_t k = 0; k < jobs.size(); k++)
        if (jobs[k] == j) {
            jobs.erase(jobs.begin() + (long)k);
            if (k < next_job)
                next_job--;
            break;
        }
    delete j;
    return ok;
}

void copy_ahead(Dir *src, const std::string &after, Dir *dst)
{
    if (!enabled || dst->tmpfile != 1 || dst->read_only || (src->dev == dst->dev && src->ino == dst->ino))
        return;
    int rootfd;
    std::string real, base;
    if (!beneath(src, rootfd, real, base))
        return;
    std::vector<Job *> add;
    {
        std::lock_guard<std::mutex> g(*mu);
        size_t queued = jobs.size();
        // The next files of src after the one just copied, as a search
        // lists them.
        const std::string &key = upper_tmp(after);
        size_t looked = 0;
        for (auto it = src->groups.upper_bound(key); it != src->groups.end(); ++it) {
            if (queued >= MAX_JOBS || looked++ >= MAX_JOBS)
                break;
            const Group &gr = it->second;
            if (!gr.dos)
                continue;
            const Node &n = winner(src, gr);
            // The status is the one the search would take for the
            // entry's attributes, taken a little earlier.
            if (n.dtype != DT_REG || !stat_node(src, n) || n.size < MIN_SIZE)
                continue;   // links go one at a time, small files too
            if (find_job(src->dev, src->ino, n.name, dst->dev, dst->ino))
                continue;
            Job *j = new Job;
            j->sdev = src->dev;
            j->sino = src->ino;
            j->name = n.name;
            j->ddev = dst->dev;
            j->dino = dst->ino;
            j->rootfd = rootfd;
            j->real = real;
            j->path = base.empty() ? n.name : base + "/" + n.name;
            j->dirfd = dst->fd;
            add.push_back(j);
            queued++;
        }
        if (add.empty() || !start_workers()) {
            for (Job *j : add)
                delete j;
            return;
        }
        jobs.insert(jobs.end(), add.begin(), add.end());
    }
    work_cv->notify_all();
}

} // namespace host
