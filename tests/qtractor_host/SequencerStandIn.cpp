// A user-space stand-in for the ALSA sequencer calls Qtractor makes, for
// machines whose kernel has no sound support: loaded with LD_PRELOAD, it keeps
// clients, ports and subscriptions in memory, times one queue by
// CLOCK_MONOTONIC and sends every event to nowhere. The instrument under test
// is fed by Qtractor's own engine from its MIDI clip, so nothing needs to
// travel through the sequencer; it only has to let the engine start.
#include <alsa/asoundlib.h>
#include <errno.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// ALSA's header leaves this type and the ones below it incomplete. Callers get storage of the size
// that the matching sizeof function reports and reach the fields through the accessors, so the
// layouts are this file's own and can change freely.
struct _snd_seq_client_info
{
  int client;
  char name[64];
};
struct _snd_seq_port_info
{
  int client, port;
  unsigned int capability, type;
  char name[64];
};
struct _snd_seq_port_subscribe
{
  snd_seq_addr_t sender, dest;
};
struct _snd_seq_query_subscribe
{
  snd_seq_addr_t root, addr;
  int type, index;
};
struct _snd_seq_queue_status
{
  snd_seq_tick_time_t tick;
};
struct _snd_seq_queue_tempo
{
  unsigned int tempo, skew, skewBase;
  int ppq;
};
struct _snd_seq_queue_timer
{
  int type;
};
struct _snd_seq_remove_events
{
  unsigned int condition;
};

namespace {

// Capabilities and type are kept as the caller gave them and handed back on a query; no call here
// checks them.
struct Port
{
  std::string name;
  unsigned int caps, type;
};

// A clock that stores no running tick count. While stopped, its position is tickBase; while
// running, it is tickBase plus the time since `since` times the tick rate. Anything that changes
// the rate must call Hold first, or the time already elapsed would be recounted at the new rate.
struct Queue
{
  bool running = false;
  double tickBase = 0.0;  // ticks at `since`
  double since = 0.0;     // seconds
  // tempo is in microseconds per quarter note and ppq in ticks per quarter note, so the defaults
  // give 192 ticks per second. skew over skewBase is a speed factor, here 1.0.
  unsigned int tempo = 500000, skew = 0x10000, skewBase = 0x10000;
  int ppq = 96;

  static double Now()
  {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
  }
  double Ticks() const
  {
    if (!running)
      return tickBase;
    // Ticks per second: 96 * 1e6 / 500000 = 192, so 2.5 s after `since` the queue has moved 480
    // ticks. A skew of 0x8000 over 0x10000 would halve that to 96 per second.
    const double rate = double(ppq) * 1e6 / double(tempo) * double(skew) / double(skewBase);
    return tickBase + (Now() - since) * rate;
  }
  void Hold()
  {
    // The order matters: Ticks() still needs the old `since`, so the position is folded into
    // tickBase before the reference time moves.
    tickBase = Ticks();
    since = Now();
  }
};

// Guards the client list, the id counter and each client's ports and queues. It is not recursive,
// so FindClient and FillPort do not take it themselves and must be called with it held.
std::mutex lock;
int nextClient = 128;

}  // namespace

struct _snd_seq
{
  int client;
  std::string name;
  int pipeFds[2];  // never written: what poll waits on
  // Ordered by port id, which snd_seq_query_next_port relies on. nextPort only counts up, so the
  // id of a deleted port is not given to a later one.
  std::map<int, Port> ports;
  int nextPort = 0;
  std::map<int, Queue> queues;
  int nextQueue = 0;
};

namespace {

// Owns the handles: snd_seq_open allocates and adds them, snd_seq_close removes and deletes them.
std::vector<snd_seq_t*> clients;

// The caller must hold `lock`, and must keep holding it while it uses the result, since a close on
// another thread deletes the client.
snd_seq_t* FindClient(int id)
{
  for (snd_seq_t* seq : clients)
    if (seq->client == id)
      return seq;
  return nullptr;
}

}  // namespace

extern "C" {

// Device name, stream direction and mode are ignored. A client joins the list only once its pipe
// exists, so a failed open leaves no entry behind, though the id it took is used up.
int snd_seq_open(snd_seq_t** handle, const char*, int, int)
{
  std::lock_guard<std::mutex> guard(lock);
  snd_seq_t* seq = new snd_seq_t;
  seq->client = nextClient++;
  seq->name = "client";
  if (pipe(seq->pipeFds) != 0) {
    delete seq;
    return -errno;
  }
  clients.push_back(seq);
  *handle = seq;
  return 0;
}

int snd_seq_close(snd_seq_t* seq)
{
  std::lock_guard<std::mutex> guard(lock);
  // The handle leaves the list before it is deleted, all under one lock, so no lookup by id can
  // return a freed client.
  for (size_t i = 0; i < clients.size(); ++i)
    if (clients[i] == seq)
      clients.erase(clients.begin() + long(i));
  close(seq->pipeFds[0]);
  close(seq->pipeFds[1]);
  delete seq;
  return 0;
}

int snd_seq_client_id(snd_seq_t* seq)
{
  // Needs no lock: the id is set before the handle is given out and does not change afterwards.
  return seq->client;
}

int snd_seq_set_client_name(snd_seq_t* seq, const char* name)
{
  std::lock_guard<std::mutex> guard(lock);
  seq->name = name ? name : "";
  return 0;
}

int snd_seq_poll_descriptors_count(snd_seq_t*, short)
{
  return 1;
}

int snd_seq_poll_descriptors(snd_seq_t* seq, struct pollfd* fds, unsigned int space, short events)
{
  if (space < 1)
    return 0;
  fds[0].fd = seq->pipeFds[0];
  // Only POLLIN is passed on. A request for POLLOUT alone leaves events at 0, and nothing makes
  // the pipe readable, so a poll on it runs to its timeout.
  fds[0].events = events & POLLIN;
  fds[0].revents = 0;
  return 1;
}

size_t snd_seq_client_info_sizeof(void)
{
  return sizeof(snd_seq_client_info_t);
}
int snd_seq_client_info_get_client(const snd_seq_client_info_t* info)
{
  return info->client;
}
const char* snd_seq_client_info_get_name(snd_seq_client_info_t* info)
{
  return info->name;
}
void snd_seq_client_info_set_client(snd_seq_client_info_t* info, int client)
{
  info->client = client;
}

// Looks up by id among all open clients; the handle passed in plays no part. Names longer than 63
// characters are cut to fit the field with its terminator.
int snd_seq_get_any_client_info(snd_seq_t*, int client, snd_seq_client_info_t* info)
{
  std::lock_guard<std::mutex> guard(lock);
  snd_seq_t* seq = FindClient(client);
  if (!seq)
    return -ENOENT;
  info->client = client;
  std::snprintf(info->name, sizeof info->name, "%s", seq->name.c_str());
  return 0;
}

// `info` is the cursor: the answer is the smallest id above the one it holds. With clients 128 and
// 130, starting from -1 gives 128, then 130, then -ENOENT. The scan compares ids, so it does not
// depend on the order of the list.
int snd_seq_query_next_client(snd_seq_t*, snd_seq_client_info_t* info)
{
  std::lock_guard<std::mutex> guard(lock);
  const snd_seq_t* best = nullptr;
  for (snd_seq_t* seq : clients)
    if (seq->client > info->client && (!best || seq->client < best->client))
      best = seq;
  if (!best)
    return -ENOENT;
  info->client = best->client;
  std::snprintf(info->name, sizeof info->name, "%s", best->name.c_str());
  return 0;
}

size_t snd_seq_port_info_sizeof(void)
{
  return sizeof(snd_seq_port_info_t);
}
int snd_seq_port_info_get_port(const snd_seq_port_info_t* info)
{
  return info->port;
}
const char* snd_seq_port_info_get_name(const snd_seq_port_info_t* info)
{
  return info->name;
}
unsigned int snd_seq_port_info_get_capability(const snd_seq_port_info_t* info)
{
  return info->capability;
}
void snd_seq_port_info_set_client(snd_seq_port_info_t* info, int client)
{
  info->client = client;
}
void snd_seq_port_info_set_port(snd_seq_port_info_t* info, int port)
{
  info->port = port;
}
// Time stamping settings are dropped, since no event is ever delivered that could carry a stamp.
void snd_seq_port_info_set_timestamping(snd_seq_port_info_t*, int) {}
void snd_seq_port_info_set_timestamp_real(snd_seq_port_info_t*, int) {}
void snd_seq_port_info_set_timestamp_queue(snd_seq_port_info_t*, int) {}

namespace {

// Copies a port into the caller's info; the caller holds `lock`. An unknown port leaves the info
// untouched.
int FillPort(snd_seq_t* seq, int port, snd_seq_port_info_t* info)
{
  auto found = seq->ports.find(port);
  if (found == seq->ports.end())
    return -ENOENT;
  info->client = seq->client;
  info->port = port;
  info->capability = found->second.caps;
  info->type = found->second.type;
  std::snprintf(info->name, sizeof info->name, "%s", found->second.name.c_str());
  return 0;
}

}  // namespace

int snd_seq_get_any_port_info(snd_seq_t*, int client, int port, snd_seq_port_info_t* info)
{
  std::lock_guard<std::mutex> guard(lock);
  snd_seq_t* seq = FindClient(client);
  return seq ? FillPort(seq, port, info) : -ENOENT;
}

int snd_seq_get_port_info(snd_seq_t* seq, int port, snd_seq_port_info_t* info)
{
  std::lock_guard<std::mutex> guard(lock);
  return FillPort(seq, port, info);
}

int snd_seq_set_port_info(snd_seq_t* seq, int port, snd_seq_port_info_t* info)
{
  std::lock_guard<std::mutex> guard(lock);
  auto found = seq->ports.find(port);
  if (found == seq->ports.end())
    return -ENOENT;
  // Only the name is taken over; capability and type stay as they were at creation.
  found->second.name = info->name;
  return 0;
}

int snd_seq_query_next_port(snd_seq_t*, snd_seq_port_info_t* info)
{
  std::lock_guard<std::mutex> guard(lock);
  snd_seq_t* seq = FindClient(info->client);
  if (!seq)
    return -ENOENT;
  // Finds the first port id strictly above the cursor, so gaps are skipped: with ports 0 and 2,
  // starting from -1 gives 0, then 2, then -ENOENT. FillPort writes the found id back into `info`,
  // which moves the cursor on for the next call.
  auto next = seq->ports.upper_bound(info->port);
  if (next == seq->ports.end())
    return -ENOENT;
  return FillPort(seq, next->first, info);
}

int snd_seq_create_simple_port(snd_seq_t* seq, const char* name, unsigned int caps, unsigned int type)
{
  std::lock_guard<std::mutex> guard(lock);
  const int port = seq->nextPort++;
  seq->ports[port] = Port{name ? name : "", caps, type};
  return port;
}

int snd_seq_delete_simple_port(snd_seq_t* seq, int port)
{
  std::lock_guard<std::mutex> guard(lock);
  return seq->ports.erase(port) ? 0 : -ENOENT;
}

size_t snd_seq_port_subscribe_sizeof(void)
{
  return sizeof(snd_seq_port_subscribe_t);
}
void snd_seq_port_subscribe_set_sender(snd_seq_port_subscribe_t* info, const snd_seq_addr_t* addr)
{
  info->sender = *addr;
}
void snd_seq_port_subscribe_set_dest(snd_seq_port_subscribe_t* info, const snd_seq_addr_t* addr)
{
  info->dest = *addr;
}
// Subscriptions are accepted and forgotten: no event travels anyway.
int snd_seq_subscribe_port(snd_seq_t*, snd_seq_port_subscribe_t*)
{
  return 0;
}
int snd_seq_unsubscribe_port(snd_seq_t*, snd_seq_port_subscribe_t*)
{
  return 0;
}

size_t snd_seq_query_subscribe_sizeof(void)
{
  return sizeof(snd_seq_query_subscribe_t);
}
void snd_seq_query_subscribe_set_root(snd_seq_query_subscribe_t* info, const snd_seq_addr_t* addr)
{
  info->root = *addr;
}
void snd_seq_query_subscribe_set_type(snd_seq_query_subscribe_t* info, snd_seq_query_subs_type_t type)
{
  info->type = int(type);
}
void snd_seq_query_subscribe_set_index(snd_seq_query_subscribe_t* info, int index)
{
  info->index = index;
}
int snd_seq_query_subscribe_get_index(const snd_seq_query_subscribe_t* info)
{
  return info->index;
}
const snd_seq_addr_t* snd_seq_query_subscribe_get_addr(const snd_seq_query_subscribe_t* info)
{
  return &info->addr;
}
int snd_seq_query_port_subscribers(snd_seq_t*, snd_seq_query_subscribe_t*)
{
  // No subscription is recorded, so a loop over the subscribers ends before its first entry.
  return -ENOENT;
}

int snd_seq_alloc_queue(snd_seq_t* seq)
{
  std::lock_guard<std::mutex> guard(lock);
  // Queue ids count per client from 0, so two clients can both have a queue 0; an id means
  // something only together with its handle. The new queue is stopped at tick 0.
  const int q = seq->nextQueue++;
  seq->queues[q] = Queue();
  return q;
}

int snd_seq_free_queue(snd_seq_t* seq, int q)
{
  std::lock_guard<std::mutex> guard(lock);
  return seq->queues.erase(q) ? 0 : -EINVAL;
}

size_t snd_seq_queue_status_sizeof(void)
{
  return sizeof(snd_seq_queue_status_t);
}
snd_seq_tick_time_t snd_seq_queue_status_get_tick_time(const snd_seq_queue_status_t* info)
{
  return info->tick;
}

int snd_seq_get_queue_status(snd_seq_t* seq, int q, snd_seq_queue_status_t* status)
{
  std::lock_guard<std::mutex> guard(lock);
  auto found = seq->queues.find(q);
  if (found == seq->queues.end())
    return -EINVAL;
  // The fraction is cut off, so 480.9 reads as tick 480.
  status->tick = snd_seq_tick_time_t(found->second.Ticks());
  return 0;
}

size_t snd_seq_queue_tempo_sizeof(void)
{
  return sizeof(snd_seq_queue_tempo_t);
}
unsigned int snd_seq_queue_tempo_get_skew(const snd_seq_queue_tempo_t* info)
{
  return info->skew;
}
unsigned int snd_seq_queue_tempo_get_skew_base(const snd_seq_queue_tempo_t* info)
{
  return info->skewBase;
}
void snd_seq_queue_tempo_set_tempo(snd_seq_queue_tempo_t* info, unsigned int tempo)
{
  info->tempo = tempo;
}
void snd_seq_queue_tempo_set_ppq(snd_seq_queue_tempo_t* info, int ppq)
{
  info->ppq = ppq;
}
void snd_seq_queue_tempo_set_skew(snd_seq_queue_tempo_t* info, unsigned int skew)
{
  info->skew = skew;
}

int snd_seq_get_queue_tempo(snd_seq_t* seq, int q, snd_seq_queue_tempo_t* tempo)
{
  std::lock_guard<std::mutex> guard(lock);
  auto found = seq->queues.find(q);
  if (found == seq->queues.end())
    return -EINVAL;
  tempo->tempo = found->second.tempo;
  tempo->ppq = found->second.ppq;
  tempo->skew = found->second.skew;
  tempo->skewBase = found->second.skewBase;
  return 0;
}

int snd_seq_set_queue_tempo(snd_seq_t* seq, int q, snd_seq_queue_tempo_t* tempo)
{
  std::lock_guard<std::mutex> guard(lock);
  auto found = seq->queues.find(q);
  if (found == seq->queues.end())
    return -EINVAL;
  Queue& queue = found->second;
  // Fixes the position at the old rate before any of the values below change it. After 2 s at 192
  // ticks per second tickBase is 384, and a tempo of 250000 then adds 384 ticks per second from
  // there.
  queue.Hold();
  // A zero field means "leave as is", so a caller may fill in only what it wants to change.
  // skewBase is not taken from the caller, so skew is always read against 0x10000.
  if (tempo->tempo)
    queue.tempo = tempo->tempo;
  if (tempo->ppq > 0)
    queue.ppq = tempo->ppq;
  if (tempo->skew)
    queue.skew = tempo->skew;
  return 0;
}

size_t snd_seq_queue_timer_sizeof(void)
{
  return sizeof(snd_seq_queue_timer_t);
}
void snd_seq_queue_timer_set_type(snd_seq_queue_timer_t* info, snd_seq_queue_timer_type_t type)
{
  info->type = int(type);
}
void snd_seq_queue_timer_set_id(snd_seq_queue_timer_t*, const snd_timer_id_t*) {}
// The timer choice is accepted without effect: every queue runs on the monotonic clock.
int snd_seq_set_queue_timer(snd_seq_t*, int, snd_seq_queue_timer_t*)
{
  return 0;
}

// Acts at once on the queue instead of scheduling an event. Types not listed are accepted and
// change nothing.
int snd_seq_control_queue(snd_seq_t* seq, int q, int type, int value, snd_seq_event_t*)
{
  std::lock_guard<std::mutex> guard(lock);
  auto found = seq->queues.find(q);
  if (found == seq->queues.end())
    return -EINVAL;
  Queue& queue = found->second;
  switch (type) {
    case SND_SEQ_EVENT_START:
      // Start rewinds to tick 0, even when the queue is already running.
      queue.tickBase = 0.0;
      queue.since = Queue::Now();
      queue.running = true;
      break;
    case SND_SEQ_EVENT_CONTINUE:
      // On a queue that is already running, resetting `since` would lose the ticks counted since
      // then, so continue does nothing there.
      if (!queue.running) {
        queue.since = Queue::Now();
        queue.running = true;
      }
      break;
    case SND_SEQ_EVENT_STOP:
      // Must come before running is cleared: once stopped, Ticks() returns the bare tickBase, and
      // the ticks since the last reference time would be gone.
      queue.Hold();
      queue.running = false;
      break;
    case SND_SEQ_EVENT_SETPOS_TICK:
      // Jumps to the given tick without touching `running`: a running queue goes on from there, a
      // stopped one waits there.
      queue.tickBase = double(value);
      queue.since = Queue::Now();
      break;
    case SND_SEQ_EVENT_TEMPO:
      // As in snd_seq_set_queue_tempo, the ticks so far are counted at the old tempo first. A
      // value of 0 or less is ignored, which also keeps the rate from dividing by zero.
      queue.Hold();
      if (value > 0)
        queue.tempo = unsigned(value);
      break;
  }
  return 0;
}

int snd_seq_drain_output(snd_seq_t*)
{
  // Output is never buffered, so nothing is left to send.
  return 0;
}
int snd_seq_drop_input(snd_seq_t*)
{
  return 0;
}
int snd_seq_drop_output(snd_seq_t*)
{
  return 0;
}
// Nothing ever arrives.
int snd_seq_event_input(snd_seq_t*, snd_seq_event_t** ev)
{
  *ev = nullptr;
  return -EAGAIN;
}
int snd_seq_event_input_pending(snd_seq_t*, int)
{
  return 0;
}
int snd_seq_event_output(snd_seq_t*, snd_seq_event_t*)
{
  // The event is discarded and success reported, so the engine carries on as if it had been
  // queued.
  return 0;
}
int snd_seq_event_output_direct(snd_seq_t*, snd_seq_event_t*)
{
  return 0;
}
int snd_seq_free_event(snd_seq_event_t*)
{
  return 0;
}

size_t snd_seq_remove_events_sizeof(void)
{
  return sizeof(snd_seq_remove_events_t);
}
void snd_seq_remove_events_set_condition(snd_seq_remove_events_t* info, unsigned int flags)
{
  info->condition = flags;
}
void snd_seq_remove_events_set_queue(snd_seq_remove_events_t*, int) {}
void snd_seq_remove_events_set_time(snd_seq_remove_events_t*, const snd_seq_timestamp_t*) {}
void snd_seq_remove_events_set_channel(snd_seq_remove_events_t*, int) {}
void snd_seq_remove_events_set_tag(snd_seq_remove_events_t*, int) {}
int snd_seq_remove_events(snd_seq_t*, snd_seq_remove_events_t*)
{
  // No event is ever held, so whatever condition was set, there is nothing to remove.
  return 0;
}

}  // extern "C"
