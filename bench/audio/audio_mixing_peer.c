/* The peer of bench_audio: 16 looping tones played by SDL2_mixer called directly, on SDL's dummy
   driver, for SECONDS (default 3); prints the process's CPU time over the playing span. */
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

/* Two clocks cover the same stretch: user plus system CPU time of the whole process, SDL's audio
   thread included, and monotonic wall time. The tones are synthesized and started before either
   clock is read, which keeps setup out of the figure. */
static double cpu_seconds(void) {
  struct rusage u;
  getrusage(RUSAGE_SELF, &u);
  return (double)(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (double)(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? atof(argv[1]) : 3.0;
  /* Must run before SDL_Init, which reads the variable; a driver already set in the environment
     wins. */
  if (!getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (SDL_Init(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(48000, AUDIO_S16SYS, 2, 1024) != 0) {
    fprintf(stderr, "peer: no sound output: %s\n", SDL_GetError());
    return 1;
  }
  Mix_AllocateChannels(32);
  Mix_Chunk* chunks[16];
  for (int i = 0; i < 16; ++i) {
    const int frames = 48000;
    Sint16* samples = malloc((size_t)frames * 4);
    /* Each pitch is a whole number of hertz (220 to 520), so one second holds whole cycles and
       loops without a click. At half volume, 16 peaks of 4000 sum to at most 32000, within 16
       bits. */
    for (int f = 0; f < frames; ++f)
      samples[2 * f] = samples[2 * f + 1] = (Sint16)(4000 * sin(2 * M_PI * (220.0 + 20 * i) * f / 48000.0));
    /* The chunk points at this buffer without copying or converting it, so the samples must stay
       allocated while playing and match the format requested from Mix_OpenAudio. */
    chunks[i] = Mix_QuickLoad_RAW((Uint8*)samples, (Uint32)frames * 4);
    Mix_Volume(Mix_PlayChannel(-1, chunks[i], -1), MIX_MAX_VOLUME / 2);
  }
  const double cpu = cpu_seconds(), start = now();
  while (now() - start < seconds) {
    for (int c = 0; c < 16; ++c) (void)Mix_Playing(c);
    SDL_Delay(16);
  }
  const double wall = now() - start;
  printf("peer: %d sources playing, %.3f%% of one core over %.1f s\n", Mix_Playing(-1), 100 * (cpu_seconds() - cpu) / wall, wall);
  return 0;
}
