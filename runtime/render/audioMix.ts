// The sound of an export as one FFmpeg filter graph: every sound entry read from its source range,
// sped up or slowed down, placed at its timeline time with its gain curve, then all mixed without
// level normalising (a mix sounds as the timeline does), optionally brought to -14 LUFS, and cut to
// the exported length.

/** One sound placed on the export's timeline (seconds from the export's start). */
export interface MixEntry {
  readonly path: string;
  /** Where the sound starts in its file, seconds. */
  readonly sourceStart: number;
  /** How much of the file is used, seconds; undefined for the whole file. */
  readonly duration?: number;
  readonly timelineStart: number;
  readonly speed: number;
  /** Gain curve in export seconds, linear factors; a constant `gain` when absent. */
  readonly volumePoints?: readonly (readonly [number, number])[];
  readonly gain?: number;
}

export interface AudioMix {
  /** FFmpeg input options, one `-i` (with its seek and length) per entry, in entry order. */
  readonly inputArgs: readonly string[];
  /** The filter graph; its output is labelled `[aout]`. */
  readonly filter: string;
}

export const MIX_SAMPLE_RATE = 48000;
/** Integrated loudness that loudness normalising aims at. */
export const TARGET_LUFS = -14;

/** A number as FFmpeg reads it: plain decimals, no exponent. */
export function num(value: number): string {
  if (!Number.isFinite(value)) return '0';
  const text = value.toFixed(6).replace(/\.?0+$/, '');
  return text === '-0' || text === '' ? '0' : text;
}

/** Tempo steps that multiply to the speed, each inside the 0.5..2 range FFmpeg's tempo filter takes. */
export function tempoSteps(speed: number): readonly number[] {
  if (!(speed > 0) || Math.abs(speed - 1) <= 0.001) return [];
  const steps: number[] = [];
  let rest = speed;
  while (rest > 2) {
    steps.push(2);
    rest /= 2;
  }
  while (rest < 0.5) {
    steps.push(0.5);
    rest /= 0.5;
  }
  if (Math.abs(rest - 1) > 0.001) steps.push(rest);
  return steps;
}

/**
 * The gain at time t of a linear curve, as an FFmpeg expression: the first gain before the first
 * point, straight lines between points, the last gain after the last. A flat sum of pieces, so a
 * long curve does not nest.
 */
export function gainExpression(points: readonly (readonly [number, number])[]): string {
  const sorted = [...points].sort((a, b) => a[0] - b[0]);
  if (sorted.length === 0) return '1';
  if (sorted.every(([, gain]) => Math.abs(gain - sorted[0][1]) < 1e-6)) return num(sorted[0][1]);
  const [firstTime, firstGain] = sorted[0];
  const [lastTime, lastGain] = sorted[sorted.length - 1];
  const terms = [`lt(t,${num(firstTime)})*${num(firstGain)}`];
  for (let i = 0; i + 1 < sorted.length; i += 1) {
    const [t0, g0] = sorted[i];
    const [t1, g1] = sorted[i + 1];
    if (t1 <= t0) continue;
    const slope = (g1 - g0) / (t1 - t0);
    const line = Math.abs(slope) < 1e-9 ? num(g0) : `(${num(g0)}+${num(slope)}*(t-${num(t0)}))`;
    terms.push(`gte(t,${num(t0)})*lt(t,${num(t1)})*${line}`);
  }
  terms.push(`gte(t,${num(lastTime)})*${num(lastGain)}`);
  return terms.join('+');
}

/**
 * The filter graph mixing the entries into `[aout]`: 48 kHz stereo, exactly `totalSeconds` long,
 * silence where nothing sounds. Input numbers start at `firstInput` (inputs before it are the
 * picture's).
 */
export function buildAudioMix(entries: readonly MixEntry[], totalSeconds: number, options: { readonly firstInput: number; readonly loudnorm: boolean }): AudioMix {
  const total = num(Math.max(0, totalSeconds));
  const format = `aresample=${MIX_SAMPLE_RATE},aformat=sample_fmts=fltp:sample_rates=${MIX_SAMPLE_RATE}:channel_layouts=stereo`;
  const ending = `${options.loudnorm ? `loudnorm=I=${TARGET_LUFS}:TP=-1.5:LRA=11,${format},` : ''}apad,atrim=duration=${total}[aout]`;
  if (entries.length === 0) {
    return { inputArgs: [], filter: `anullsrc=r=${MIX_SAMPLE_RATE}:cl=stereo,atrim=duration=${total}[aout]` };
  }
  const inputArgs: string[] = [];
  const chains: string[] = [];
  entries.forEach((entry, index) => {
    inputArgs.push('-ss', num(Math.max(0, entry.sourceStart)));
    if (entry.duration !== undefined) inputArgs.push('-t', num(Math.max(0, entry.duration)));
    inputArgs.push('-i', entry.path);
    const steps = [`asetpts=PTS-STARTPTS`, ...tempoSteps(entry.speed).map((step) => `atempo=${num(step)}`), format];
    const delay = Math.max(0, Math.round(entry.timelineStart * 1000));
    if (delay > 0) steps.push(`adelay=delays=${delay}:all=1`);
    const gain = entry.volumePoints && entry.volumePoints.length > 0 ? gainExpression(entry.volumePoints) : num(entry.gain ?? 1);
    if (gain !== '1') steps.push(`volume=volume='${gain}':eval=frame`);
    chains.push(`[${options.firstInput + index}:a]${steps.join(',')}[s${index}]`);
  });
  const labels = entries.map((_, index) => `[s${index}]`).join('');
  const mix = `${labels}amix=inputs=${entries.length}:normalize=0:duration=longest:dropout_transition=0,${ending}`;
  return { inputArgs, filter: [...chains, mix].join(';') };
}
