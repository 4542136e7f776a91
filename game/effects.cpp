// Effect pools and screen feedback. Every pool is a fixed array of game_state
// that overwrites or drops its oldest or least useful entry when full. The
// write indices and counts may come from a restored run file, so each is
// range-checked before it indexes anything.
//
// Sections: particles; waves and popups; damage numbers; banners and the
// title card; warp stars and title sparks; ageing; feedback (trauma, flash,
// slow motion, hit-stop).
#include "game/effects.h"

#include <cstdio>
#include <cstring>

#include "game/enemies.h"
#include "game/weapons.h"
#include "game/rings.h"
#include "platform/raster.h"

enum : u32 { DN_PLAIN = 0, DN_BIG = 1, DN_ELITE = 2, DN_CRIT = 3 };

// ---- Particles -------------------------------------------------------------

particle* fx_particle_slot(game_state* g) {
  u32 head = g->part_head % FX_PARTICLES;
  g->part_head = (head + 1) % FX_PARTICLES;
  g->part_new++;
  return &g->particle[head];
}

void spawn_particles(game_state* g, u32 colour, i32 n, f32 x, f32 y, f32 speed_min, f32 speed_max, f32 vx0,
                     f32 vy0) {
  for (i32 i = 0; i < n; i++) {
    // Four draws in this order; a run's replay depends on it.
    f32 a = k_two_pi * rng_float(&g->run_rng);
    f32 s = speed_min + rng_float(&g->run_rng) * (speed_max - speed_min);
    u32 c = color_lerp(colour, 0xFFFFFFu, 0.6f * rng_float(&g->run_rng));
    f32 life = 0.5f + 0.70000005f * rng_float(&g->run_rng);
    particle* p = fx_particle_slot(g);
    p->x = x;
    p->y = y;
    p->vx = vx0 + s * fast_cos(a);
    p->vy = vy0 + s * fast_sin(a);
    p->life = life;
    p->life_max = life;
    p->colour = c;
  }
}

// What is left of the tick's budget; counted signed because plain spawns may
// already have gone past 96.
static i32 budget_left(const game_state* g) {
  i64 left = (i64)FX_PARTICLE_TICK_BUDGET - (i64)g->part_new;
  return left > 0 ? (i32)left : 0;
}

i32 fx_capped_count(const game_state* g, i32 n) {
  if (n < 1) return n;
  i32 left = budget_left(g);
  if (n > left) n = left > 1 ? left : 1;
  return n;
}

// "More than 300 live" reads parts as the last ageing left it, not a recount:
// a burst earlier in the same tick does not halve a later one.
int fx_particles_crowded(const game_state* g) { return g->parts > (i32)FX_PARTICLES_CROWDED; }

i32 fx_budgeted_count(const game_state* g, i32 n) {
  if (n < 1) return n;
  if (fx_particles_crowded(g)) n = n / 2 + (n & 1);
  return fx_capped_count(g, n);
}

// Inside a run tick every burst of more than one particle goes through the
// budget, so that one crowded tick cannot flood the ring.
void spawn_particles_budgeted(game_state* g, u32 colour, i32 n, f32 x, f32 y, f32 speed_min, f32 speed_max,
                              f32 vx0, f32 vy0) {
  spawn_particles(g, colour, fx_budgeted_count(g, n), x, y, speed_min, speed_max, vx0, vy0);
}

// A caller that names its own crowded count ("6, 2 while more than 300 live")
// has already halved; only the cap applies.
void spawn_particles_capped(game_state* g, u32 colour, i32 n, f32 x, f32 y, f32 speed_min, f32 speed_max, f32 vx0,
                            f32 vy0) {
  spawn_particles(g, colour, fx_capped_count(g, n), x, y, speed_min, speed_max, vx0, vy0);
}

// ---- Waves and popups --------------------------------------------------------

void spawn_fx_wave(game_state* g, u32 colour, u32 style, u32 flag, f32 x, f32 y, f32 r_from, f32 r_to, f32 dur,
                   f32 delay) {
  fx_wave* w = nullptr;
  for (fx_wave& s : g->fx_wave) {
    if (!(s.dur > 0.0f)) {
      w = &s;
      break;
    }
  }
  if (!w) {
    // All in use: the wave furthest through its duration has least to show.
    f32 best = -1.0f;
    w = &g->fx_wave[0];
    for (fx_wave& s : g->fx_wave) {
      f32 p = s.age / s.dur;
      if (p > best) {
        best = p;
        w = &s;
      }
    }
  }
  w->colour = colour;
  w->style = style;
  w->flag = flag;
  w->x = x;
  w->y = y;
  w->r_from = r_from;
  w->r_to = r_to;
  w->age = 0.0f;
  w->dur = dur;
  w->delay = delay;
}

static popup* popup_slot(game_state* g) {
  for (popup& p : g->popup)
    if (!(p.life > 0.0f)) return &p;
  popup* oldest = &g->popup[0];
  for (popup& p : g->popup)
    if (p.age > oldest->age) oldest = &p;
  return oldest;
}

// Copies text into a fixed field, always terminated, cut where it does not fit.
static void copy_text(u8* dst, size_t size, const char* text) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s", text ? text : "");
  std::memset(dst, 0, size);
  size_t n = std::strlen(buf);
  if (n > size - 1) n = size - 1;
  std::memcpy(dst, buf, n);
}

void spawn_popup_number(game_state* g, u32 amount, f32 x, f32 y) {
  popup* p = popup_slot(g);
  std::memset(p, 0, sizeof *p);
  // Number popups stay where they appeared on screen, so the floating origin
  // never moves them.
  p->x = x - (f32)g->cam_x;
  p->y = y - (f32)g->cam_y;
  p->life = 0.8f;
  p->colour = 0xFFC23Du;
  p->number = 1;
  char buf[16];
  std::snprintf(buf, sizeof buf, "+%u", amount);
  copy_text(p->text, sizeof p->text, buf);
}

void spawn_popup_text(game_state* g, u32 colour, const char* text, f32 x, f32 y) {
  popup* p = popup_slot(g);
  std::memset(p, 0, sizeof *p);
  p->x = x;
  p->y = y;
  p->life = 0.8f;
  p->colour = colour;
  p->number = 0;
  copy_text(p->text, sizeof p->text, text);
}

// ---- Damage numbers ------------------------------------------------------------

static f32 dn_width(u32 v) {
  u32 digits = 1;
  while (v >= 10) {
    v /= 10;
    digits++;
  }
  return 9.0f * (f32)digits;
}

static f32 dn_rise(f32 t) {
  if (!(t < 0.5f)) return 16.0f;
  f32 k = 1.0f - 2.0f * t;
  return (1.0f - k * k) * 16.0f;
}

// Rounds to the shown value in float first, so NaN, infinities and huge hits
// cannot reach an undefined conversion.
static u32 dn_value(f32 amount) {
  f32 v = amount + 0.5f;
  if (!(v >= 1.0f)) return 1;  // NaN too
  if (v >= (f32)FX_DAMAGE_NUMBER_MAX) return FX_DAMAGE_NUMBER_MAX;
  return (u32)v;  // truncation is floor for positive values
}

// Lifts y above the drawn tops of the numbers this one would overlap.
static f32 dn_lift(const game_state* g, f32 x, f32 y, u32 value) {
  f32 tops[FX_DAMAGE_NUMBERS];
  u32 n = 0;
  f32 w = dn_width(value);
  for (const damage_number& d : g->dn) {
    if (d.value == 0) continue;
    f32 dx = d.x - x;
    if (dx < 0.0f) dx = -dx;
    if (dx < (dn_width(d.value) + w) * 0.5f + 2.0f) tops[n++] = d.y - dn_rise(d.t);
  }
  for (int pass = 0; pass < 4; pass++) {
    int hit = 0;
    f32 lowest = y;
    for (u32 i = 0; i < n; i++) {
      f32 d = tops[i] - y;
      if (d < 0.0f) d = -d;
      // "Within 12 px" is strict: a number exactly 12 above does not count.
      if (d < 12.0f) {
        hit = 1;
        if (tops[i] < lowest) lowest = tops[i];
      }
    }
    if (!hit) break;
    y = lowest - 12.0f;
  }
  return y;
}

void spawn_damage_number(game_state* g, const enemy_slot* e, f32 amount) {
  // Only amounts <= 0 are ignored; a NaN hit still shows, as 1. The hits of a
  // hostile ring show nothing: the rings hold that value in their one
  // ring-source context, the same one the BROOD and CINDER rules read.
  if (!e || e->type == EN_LANTERN || amount <= 0.0f || ring_source_context() != 0) return;
  if (g->dn_tick != g->run_tick + 1) {
    g->dn_new = 0;
    g->dn_plain = 0;
    g->dn_tick = g->run_tick + 1;
  }
  u32 kind = weapon_crit_hit ? DN_CRIT
             : (e->flags & (EF_ELITE | EF_BOSS)) ? DN_ELITE
             : amount >= 50.0f ? DN_BIG
                               : DN_PLAIN;
  u32 value = dn_value(amount);

  // The link table only makes sense for a slot of this record's enemy pool.
  ptrdiff_t slot = e - g->enemy_slot;
  int pooled = slot >= 0 && slot < (i32)ENEMY_SLOTS;
  if (pooled) {
    u32 link = g->dn_link[slot][kind];
    if (link >= 1 && link <= FX_DAMAGE_NUMBERS) {
      damage_number* d = &g->dn[link - 1];
      if (d->value != 0 && d->serial == e->serial && d->kind == kind && d->t < 0.2f) {
        // A stored value beyond the cap (a damaged run file) must not wrap
        // the sum round to a small number.
        u32 sum = d->value < FX_DAMAGE_NUMBER_MAX ? d->value + value : FX_DAMAGE_NUMBER_MAX;
        d->value = sum < FX_DAMAGE_NUMBER_MAX ? sum : FX_DAMAGE_NUMBER_MAX;
        g->dn_merged++;
        return;
      }
    }
  }

  if (kind == DN_PLAIN) {
    // The gate draw comes first, so the stream advances on every plain hit
    // whatever the limits say.
    u32 r = rng_next(&g->dn_rng);
    if ((r >> 29) != 0 || g->dn_new > 5 || g->dn_plain > 2) return;
    g->dn_plain++;
  } else if (g->dn_new > 5) {
    return;
  }
  g->dn_new++;

  f32 x = e->x + 8.0f * rng_float(&g->dn_rng) - 4.0f;
  f32 y = dn_lift(g, x, e->y - e->r, value);
  u32 head = g->dn_head % FX_DAMAGE_NUMBERS;
  damage_number* d = &g->dn[head];
  d->x = x;
  d->y = y;
  d->t = 0.0f;
  d->value = value;
  d->kind = kind;
  d->serial = e->serial;
  if (pooled) g->dn_link[slot][kind] = (u8)(head + 1);
  g->dn_head = (head + 1) % FX_DAMAGE_NUMBERS;
}

// ---- Banners and the title card --------------------------------------------------

static void banner_set(banner* b, const char* text) {
  std::memset(b, 0, sizeof *b);
  b->active = 1;
  b->hold = FX_BANNER_HOLD;
  copy_text(b->text, sizeof b->text, text);
}

void show_tip(game_state* g, const char* text) {
  if (!g->banner.active) {
    banner_set(&g->banner, text);
    return;
  }
  if (g->minor_qn >= FX_BANNER_QUEUE) return;  // the fifth waiting banner is dropped
  banner_set(&g->banner_queue[g->minor_qn], text);
  g->minor_qn++;
}

void show_banner(game_state* g, const char* text) { show_tip(g, text); }

void show_title_card(game_state* g, const char* title, const char* subtitle, u32 hold) {
  banner* c = &g->title_card;
  std::memset(c, 0, sizeof *c);
  c->active = 1;
  c->hold = hold;
  copy_text(c->text, sizeof c->text, title);
  if (subtitle) copy_text(c->text2, sizeof c->text2, subtitle);
}

static void banner_age(banner* b) {
  if (!b->active) return;
  b->age++;
  if ((u64)b->age >= (u64)b->hold + FX_BANNER_FADE_TICKS) std::memset(b, 0, sizeof *b);
}

int fx_banner_is_stasis(const banner* b) { return std::memcmp(b->text, "STASIS ", 7) == 0; }

void fx_banners_tick(game_state* g) {
  banner_age(&g->title_card);
  banner_age(&g->banner);
  u32 qn = g->minor_qn < FX_BANNER_QUEUE ? g->minor_qn : FX_BANNER_QUEUE;
  while (!g->banner.active && qn > 0) {
    banner next = g->banner_queue[0];
    std::memmove(&g->banner_queue[0], &g->banner_queue[1], (FX_BANNER_QUEUE - 1) * sizeof(banner));
    std::memset(&g->banner_queue[FX_BANNER_QUEUE - 1], 0, sizeof(banner));
    qn--;
    // A stasis countdown queued behind other banners means nothing once the
    // stasis is over.
    if (fx_banner_is_stasis(&next) && !(g->stasis > 0.0f)) continue;
    // A queued record may come from a restored run file: whatever its flags
    // say, it shows now and from its first tick.
    g->banner = next;
    g->banner.active = 1;
    g->banner.age = 0;
  }
  g->minor_qn = qn;
}

void fx_banners_drop_stasis(game_state* g) {
  u32 n = g->minor_qn < FX_BANNER_QUEUE ? g->minor_qn : FX_BANNER_QUEUE;
  u32 kept = 0;
  for (u32 i = 0; i < n; i++) {
    if (fx_banner_is_stasis(&g->banner_queue[i])) continue;
    if (kept != i) g->banner_queue[kept] = g->banner_queue[i];
    kept++;
  }
  for (u32 i = kept; i < FX_BANNER_QUEUE; i++) std::memset(&g->banner_queue[i], 0, sizeof g->banner_queue[i]);
  g->minor_qn = kept;
}

// ---- Warp stars and title sparks -----------------------------------------------

void warp_stars_tick(game_state* g, f32 speed, f32 dt) {
  g->warp_speed = speed;
  for (warp_star& s : g->warp_star) {
    s.z_prev = s.z;
    s.z -= speed * dt;
    int gone = !(s.z > 0.03f);
    if (!gone) {
      f32 sx = 320.0f + s.x / s.z * 240.0f;
      f32 sy = 260.0f + s.y / s.z * 240.0f;
      gone = !(sx >= -50.0f && sx <= 690.0f && sy >= -50.0f && sy <= 530.0f);
    }
    if (gone) {
      s.x = -1.3f + 2.6f * rng_float(&g->run_rng);
      s.y = 2.0f * rng_float(&g->run_rng) - 1.0f;
      s.z = 1.0f;
      s.z_prev = 1.0f;
    }
  }
}

void spawn_title_spark(game_state* g, title_spark* s) {
  f32 a = k_two_pi * rng_float(&g->run_rng);
  f32 d = 230.0f + 70.0f * rng_float(&g->run_rng);
  s->x = g->x + d * fast_cos(a);
  s->y = g->y + d * fast_sin(a);
  s->active = 1;
  s->serial = ++g->tsh_serial;
}

// ---- Ageing ---------------------------------------------------------------------

void fx_timers_tick(game_state* g, f32 dt) {
  f32 k = 1.0f - 0.8f * dt;
  i32 live = 0;
  for (particle& p : g->particle) {
    if (!(p.life > 0.0f)) continue;
    p.vx = p.vx * k;
    p.vy = (p.vy + 40.0f * dt) * k;
    p.x += p.vx * dt;
    p.y += p.vy * dt;
    p.life -= dt;
    if (p.life > 0.0f) live++;
  }
  g->parts = live;

  for (fx_wave& w : g->fx_wave) {
    if (!(w.dur > 0.0f)) continue;
    if (w.delay > 0.0f) {
      w.delay -= 1.0f;
      continue;
    }
    w.age += dt;
    if (w.age >= w.dur) std::memset(&w, 0, sizeof w);
  }

  for (popup& p : g->popup) {
    if (!(p.life > 0.0f)) continue;
    p.age += dt;
    if (p.age >= p.life) std::memset(&p, 0, sizeof p);
  }

  for (damage_number& d : g->dn) {
    if (d.value == 0) continue;
    d.t += dt;
    if (d.t >= 0.5f) std::memset(&d, 0, sizeof d);
  }

  for (shock_mark& m : g->shock_mark) {
    if (!m.active) continue;
    m.age++;
    if (m.age > 5) std::memset(&m, 0, sizeof m);
  }
}

// ---- Feedback ---------------------------------------------------------------------

// Trauma beyond 0.6 in one tick is dropped, so many hits in the same tick
// shake no harder than a few.
void add_trauma(game_state* g, f32 amount) {
  f32 room = FX_TRAUMA_TICK_CAP - g->trauma_tick;
  // Written so that a NaN amount stays NaN and adds nothing.
  f32 a = amount > room ? room : amount;
  if (!(a > 0.0f)) return;
  g->trauma_tick += a;
  f32 t = g->trauma + a;
  g->trauma = t < 1.0f ? t : 1.0f;
}

void fx_trauma_decay(game_state* g) {
  f32 t = g->trauma - FX_TRAUMA_DECAY;
  g->trauma = t > 0.0f ? t : 0.0f;
  g->trauma_tick = 0.0f;
}

// Integer brightness, so "brighter than 170" and "171 or more" agree.
u32 fx_flash_brightness(const game_state* g) {
  if (g->flash_left == 0 || g->flash_len == 0) return 0;
  u32 c = g->flash_colour;
  u64 sum = ((c >> 16) & 0xFFu) + ((c >> 8) & 0xFFu) + (c & 0xFFu);
  u64 b = (u64)g->flash_left * sum / g->flash_len;
  return b < 0xFFFFFFFFull ? (u32)b : 0xFFFFFFFFu;
}

void request_flash(game_state* g, u32 colour, u32 ticks, u32 keep) {
  if (fx_flash_brightness(g) > keep) return;
  g->flash_colour = colour;
  g->flash_left = ticks;
  g->flash_len = ticks;
}

void request_slowmo(game_state* g, f32 scale, u32 hold, u32 ease) {
  slowmo_slot* s = nullptr;
  for (slowmo_slot& m : g->slowmo) {
    if (m.hold == 0) {
      s = &m;
      break;
    }
  }
  if (!s) {
    s = &g->slowmo[0];
    for (slowmo_slot& m : g->slowmo)
      if (m.age > s->age) s = &m;
  }
  s->scale = scale;
  s->hold = hold;
  s->ease = ease;
  s->age = 0;
}

// A slot holds its scale for hold ticks, then eases back to 1 over ease
// ticks; it is freed in the tick in which age + 1 reaches hold + ease. With
// ease 0 the factor after the hold is 1 (no division by zero).
static f32 slowmo_scale(const slowmo_slot* m) {
  f32 s = m->scale;
  if (!(s >= 0.0f)) s = s < 0.0f ? 0.0f : 1.0f;  // a damaged slot never runs time backwards
  if (s > 1.0f) s = 1.0f;
  if (m->age < m->hold) return s;
  if (m->ease == 0) return 1.0f;
  f32 v = s + (1.0f - s) * (f32)(m->age - m->hold) / (f32)m->ease;
  return v < 1.0f ? v : 1.0f;
}

f32 fx_slowmo_tick(game_state* g) {
  f32 factor = 1.0f;
  for (slowmo_slot& m : g->slowmo) {
    if (m.hold == 0) continue;
    f32 v = slowmo_scale(&m);
    if (v < factor) factor = v;
    m.age++;
    if ((u64)m.age >= (u64)m.hold + m.ease) std::memset(&m, 0, sizeof m);
  }
  return factor;
}

void request_hitstop(game_state* g, u32 ticks) {
  if (ticks > g->hitstop) g->hitstop = ticks;
}
