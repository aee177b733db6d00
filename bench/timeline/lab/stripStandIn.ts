// With `?strips=1` the lab page plays the desktop shell for the clip strips: the core's filmstrip
// and waveform commands are answered with paths under /lab/cache after a short wait (a core that
// already holds them in its cache), and the pictures at those paths are loaded from this page's own
// origin under /media, where the benchmark's server hands out generated JPEG frames and PNG
// waveforms. Imported before anything else in the lab, so the shell's globals are in place before
// any module looks for them.

/** The strips are shown: the stand-in shell is installed. */
export const stripsShown = new URLSearchParams(location.search).get('strips') === '1';

/** Where the lab's project lives; frames and waveforms are under its cache folder. */
export const LAB_PROJECT_ROOT = '/lab';

/** How long the stand-in core takes for one filmstrip answer, in ms (`?stripDelay=`). */
const answerDelay = Number(new URLSearchParams(location.search).get('stripDelay') ?? 8);

function invoke(command: string, args: Record<string, unknown> = {}): Promise<unknown> {
  if (command === 'generate_filmstrip') {
    const count = Number(args.frameCount);
    const stem = `${LAB_PROJECT_ROOT}/cache/filmstrips/${String(args.assetId)}/${String(args.clipInFrame)}_${String(args.clipOutFrame)}_${count}`;
    const frames = Array.from({ length: count }, (_, index) => `${stem}/thumb_${String(index + 1).padStart(2, '0')}.jpg`);
    return new Promise((done) => setTimeout(() => done({ frames }), answerDelay));
  }
  if (command === 'ensure_audio_waveform') return Promise.resolve({ outputPath: `${LAB_PROJECT_ROOT}/cache/waveforms/${String(args.assetId)}.v3.png` });
  return Promise.reject(`${command} is not offered by the lab page`);
}

if (stripsShown) {
  const listen = () => Promise.resolve(() => undefined);
  (window as unknown as { __KORVEL_INTERNALS__: unknown }).__KORVEL_INTERNALS__ = {
    origin: location.origin,
    windowLabel: 'main',
    mediaBaseUrl: `${location.origin}/media`,
    version: 'lab',
    automation: false,
    invoke,
    builtin: () => Promise.reject('not offered by the lab page'),
    listen,
    once: listen,
    emit: () => Promise.resolve(),
    dispatchEvent: () => undefined,
    convertFileSrc: (path: string) => `${location.origin}/media?path=${encodeURIComponent(path)}`,
  };
}
