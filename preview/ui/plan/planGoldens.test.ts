// The shared plan goldens: each small project with its options must give exactly the stored plan.
// The engine's own test reads the same plan files with its plan reader. KORVEL_UPDATE_GOLDENS=1
// rewrites the stored plans (review every rewritten file before committing it).
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { buildNativePreviewPlan, type PlanDocument } from './buildNativePreviewPlan.ts';
import type { PreviewPlanOptions } from './planOptions.ts';

const folder = join(import.meta.dirname, 'goldens');
const cases = readdirSync(folder)
  .filter((name) => name.endsWith('.project.json'))
  .map((name) => name.slice(0, -'.project.json'.length))
  .sort();

/** Pretty JSON whose lists of plain numbers stay on one line, so the goldens read like plans. */
export function goldenText(value: unknown): string {
  const write = (item: unknown, indent: string): string => {
    if (Array.isArray(item)) {
      if (item.length === 0) return '[]';
      if (item.every((entry) => typeof entry === 'number' || typeof entry === 'string' || entry === null)) return JSON.stringify(item).replaceAll(',', ', ');
      const inner = indent + '  ';
      return `[\n${item.map((entry) => inner + write(entry, inner)).join(',\n')}\n${indent}]`;
    }
    if (item !== null && typeof item === 'object') {
      const entries = Object.entries(item);
      if (entries.length === 0) return '{}';
      const inner = indent + '  ';
      return `{\n${entries.map(([key, entry]) => `${inner}${JSON.stringify(key)}: ${write(entry, inner)}`).join(',\n')}\n${indent}}`;
    }
    return JSON.stringify(item);
  };
  return write(value, '') + '\n';
}

function readJson<T>(name: string): T {
  return JSON.parse(readFileSync(join(folder, name), 'utf8')) as T;
}

describe('preview plan goldens', () => {
  it('has the stored cases', () => {
    expect(cases).toEqual(expect.arrayContaining(['no-video-tracks', 'empty-timeline', 'transition-prefetch', 'audio-41-clips', 'hdr-pq']));
  });

  it.each(cases)('%s gives the stored plan', (name) => {
    const project = readJson<PlanDocument>(`${name}.project.json`);
    const { durationFrames, ...options } = readJson<PreviewPlanOptions & { durationFrames: number }>(`${name}.options.json`);
    const text = goldenText(buildNativePreviewPlan(project, durationFrames, options));
    const file = join(folder, `${name}.plan.json`);
    if (process.env.KORVEL_UPDATE_GOLDENS === '1') writeFileSync(file, text);
    expect(text).toBe(readFileSync(file, 'utf8'));
  });
});
