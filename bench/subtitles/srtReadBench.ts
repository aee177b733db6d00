// The pages' SRT reading as the benchmark calls it: the cues of a text at a frame rate, cleaned.
import { cleanCues, readSrt } from '../../project/ui/model/srt.ts';

export function readCues(text: string, fps: number): number {
  return cleanCues(readSrt(text, fps)).length;
}
