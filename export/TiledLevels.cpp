#include "export/TiledLevels.h"

#include "core/ZException.h"
#include "Remap/RemapWorkers.h"
#include "ZImage/ZImage.h"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <tuple>

namespace
{

// Where a piece of work stands in the order one thread alone would take it:
// the pictures in turn, each from its largest level down, a level's tiles
// column by column, and the halving that makes a level just before its tiles.
struct Place
{
    int picture;
    int step;  // levels made before this one
    int tile;  // -1 for the halving
    bool operator<(const Place& o) const
    {
        return std::tie(picture, step, tile) < std::tie(o.picture, o.step, o.tile);
    }
};

const Place kNowhere{INT_MAX, INT_MAX, INT_MAX};

// One picture on its way through its levels.
struct PictureCut
{
    TiledPicture in;
    int level = -1;          // being cut; -1 once every level is written
    int width = 0, height = 0, rows = 0, tiles = 0;  // of that level
    int next = 0;            // its next tile to take
    int inHand = 0;          // its tiles taken and not finished
    bool halvingDue = false; // the level is written, the next is still to make
    bool halving = false;
    bool failed = false;

    void open(int l)
    {
        level = l;
        width = in.picture->width();
        height = in.picture->height();
        rows = (height + in.tileSize - 1) / in.tileSize;
        tiles = rows * ((width + in.tileSize - 1) / in.tileSize);
        next = 0;
    }
    int step() const { return in.levelCount - 1 - level; }
};

// A tile or a halving, with what it needs of its picture taken under the lock.
struct Task
{
    int picture;
    Place place;
    bool halving;
    ZImage* image;
    int level, width, height, rows, tileSize, index;
};

class Cutter
{
public:
    Cutter(const std::vector<TiledPicture>& pictures, const std::atomic<bool>& cancel, const TileWriter& write,
           const PictureDone& done)
        : m_cancel(cancel), m_write(write), m_done(done)
    {
        for (const TiledPicture& picture : pictures)
        {
            if (picture.tileSize < 1)
                ZTHROW(kInvalidParameter);
            PictureCut cut;
            cut.in = picture;
            if (picture.levelCount > 0)
                cut.open(picture.levelCount - 1);
            m_cuts.push_back(cut);
        }
    }

    bool run(int threadCount)
    {
        int64_t tiles = 0;
        for (const PictureCut& cut : m_cuts)
            tiles += cut.level < 0 ? 0 : cut.tiles;
        const unsigned threads =
            unsigned(std::min<int64_t>(RemapWorkers::Threads(threadCount), std::max<int64_t>(tiles, 1)));
        const std::thread::id caller = std::this_thread::get_id();
        RemapWorkers::Run(threads - 1, [&] { work(std::this_thread::get_id() == caller); });
        if (m_failure)
            std::rethrow_exception(m_failure);
        return m_reported == m_cuts.size();
    }

private:
    void work(bool caller)
    {
        ZImage piece;  // this thread's tile, kept while tiles keep their size
        std::unique_lock<std::mutex> hold(m_lock);
        for (;;)
        {
            if (caller)
                report(hold);
            Task task;
            if (take(task))
            {
                ++m_busy;
                hold.unlock();
                std::exception_ptr failure;
                try
                {
                    if (task.halving)
                        task.image->ResizeInPlace((task.width + 1) / 2, (task.height + 1) / 2, 1);
                    else
                        cutTile(task, piece);
                }
                catch (...)
                {
                    failure = std::current_exception();
                }
                hold.lock();
                finish(task, failure);
                --m_busy;
                m_wake.notify_all();
                continue;
            }
            if (m_busy == 0)
            {
                if (caller)
                    report(hold);
                return;
            }
            m_wake.wait(hold);
        }
    }

    // The earliest work that may start; false when there is none now.
    bool take(Task& task)
    {
        if (m_stopped)
            return false;
        for (size_t p = 0; p < m_cuts.size(); ++p)
        {
            PictureCut& cut = m_cuts[p];
            if (cut.failed || cut.level < 0 || cut.halving)
                continue;
            const bool halving = cut.halvingDue;
            if (!halving && cut.next == cut.tiles)
                continue;
            const Place place = halving ? Place{int(p), cut.step() + 1, -1} : Place{int(p), cut.step(), cut.next};
            if (!(place < m_limit))
                return false;
            if (m_cancel.load())
            {
                m_stopped = true;
                return false;
            }
            task = Task{int(p), place, halving, cut.in.picture, cut.level, cut.width, cut.height,
                        cut.rows, cut.in.tileSize, cut.next};
            if (halving)
            {
                cut.halvingDue = false;
                cut.halving = true;
            }
            else
            {
                ++cut.next;
                ++cut.inHand;
            }
            return true;
        }
        return false;
    }

    // Outside the lock; the level is shared read-only while its tiles are cut.
    void cutTile(const Task& t, ZImage& piece) const
    {
        const int column = t.index / t.rows;
        const int row = t.index % t.rows;
        const int x = column * t.tileSize;
        const int y = row * t.tileSize;
        const int w = std::min(t.tileSize, t.width - x);
        const int h = std::min(t.tileSize, t.height - y);
        if (w == t.width && h == t.height)
        {
            m_write(*t.image, t.picture, t.level, row, column);
            return;
        }
        // Every pixel of the tile is copied over, so a tile of the same size
        // and kind needs no new memory.
        if (!piece.IsValid() || piece.width() != w || piece.height() != h || piece.type() != t.image->type() ||
            piece.bitsPerComponent() != t.image->bitsPerComponent())
            piece.Allocate(w, h, uint16_t(t.image->type()), t.image->bitsPerComponent(), false);
        t.image->CopyRegion(x, y, w, h, piece, 0, 0);
        m_write(piece, t.picture, t.level, row, column);
    }

    void finish(const Task& task, std::exception_ptr failure)
    {
        PictureCut& cut = m_cuts[size_t(task.picture)];
        if (failure)
        {
            fail(task.place, failure);
            cut.failed = true;
        }
        if (task.halving)
        {
            cut.halving = false;
            if (!failure)
                cut.open(cut.level - 1);
            return;
        }
        --cut.inHand;
        if (cut.failed || cut.inHand > 0 || cut.next < cut.tiles)
            return;
        if (cut.level == 0)
            cut.level = -1;
        else
            cut.halvingDue = true;
    }

    void fail(const Place& place, std::exception_ptr failure)
    {
        if (place < m_limit)
        {
            m_limit = place;
            m_failure = failure;
        }
    }

    // On the calling thread: done for the pictures written, in order.
    void report(std::unique_lock<std::mutex>& hold)
    {
        while (m_reported < m_cuts.size() && m_cuts[m_reported].level < 0 && !m_cuts[m_reported].failed &&
               !m_stopped && Place{int(m_reported), INT_MAX, INT_MAX} < m_limit)
        {
            if (m_cancel.load())
            {
                m_stopped = true;
                return;
            }
            const int picture = int(m_reported);
            hold.unlock();
            std::exception_ptr failure;
            try
            {
                m_done(picture);
            }
            catch (...)
            {
                failure = std::current_exception();
            }
            hold.lock();
            if (failure)
            {
                fail(Place{picture, INT_MAX, INT_MAX}, failure);
                return;
            }
            ++m_reported;
        }
    }

    const std::atomic<bool>& m_cancel;
    const TileWriter& m_write;
    const PictureDone& m_done;
    std::vector<PictureCut> m_cuts;

    std::mutex m_lock;  // everything below and the cuts' state
    std::condition_variable m_wake;
    int m_busy = 0;           // tasks in hand
    size_t m_reported = 0;    // pictures given to done
    bool m_stopped = false;   // the cancel flag was seen
    Place m_limit = kNowhere; // nothing at or after the earliest failure starts
    std::exception_ptr m_failure;
};

} // namespace

bool cutTiledLevels(const std::vector<TiledPicture>& pictures, int threadCount, const std::atomic<bool>& cancel,
                    const TileWriter& write, const PictureDone& done)
{
    Cutter cutter(pictures, cancel, write, done);
    return cutter.run(threadCount);
}
