// Times the validation of a 200-operation AI edit plan against a generated 5,000-clip document. The
// same bundle runs in a browser page and in the editor's web view, using only the language and
// `performance`.
import { normalizeProjectDocument } from '../../project/ui/model/document.ts';
import { generateDocument } from '../../project/ui/model/documentFixtures.ts';
import { validateEditPlan } from '../../editing/ui/ai/model/editPlans.ts';

export interface PlanValidationOptions {
  readonly clipCount: number;
  readonly operationCount: number;
  readonly seed: number;
  readonly warmUpRuns: number;
  readonly runs: number;
}

export interface PlanValidationResult {
  readonly clipCount: number;
  readonly operationCount: number;
  readonly validOperations: number;
  readonly medianMs: number;
  readonly minMs: number;
  readonly maxMs: number;
  readonly problems: readonly string[];
}

/** A plan touching clips all over the document: markers, transforms, text styles, trims and audio. */
function planFor(document: ReturnType<typeof normalizeProjectDocument>, count: number) {
  const clips = document.clips;
  const operations: Record<string, unknown>[] = [];
  for (let index = 0; operations.length < count; index += 1) {
    const clip = clips[(index * 97) % clips.length];
    switch (index % 4) {
      case 0:
        operations.push({ op: 'add_marker', frame: clip.timelineStartFrame, label: `檢查 ${index}`, color: 'yellow' });
        break;
      case 1:
        operations.push({ op: 'set_transform', clipId: clip.id, transform: { scale: 1.1, xPercent: 2 } });
        break;
      case 2:
        operations.push({ op: 'set_audio', clipId: clip.id, audio: { volume: 0.8 } });
        break;
      default:
        operations.push({ op: 'delete_range', startFrame: clip.timelineStartFrame, endFrame: clip.timelineStartFrame + 2, trackIds: [clip.trackId] });
    }
  }
  return { id: 'ai_plan_bench', provider: 'mock', createdAt: '2026-12-18T00:00:00.000Z', operations };
}

function median(values: readonly number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

export function runPlanValidationBench(options: PlanValidationOptions): PlanValidationResult {
  const document = normalizeProjectDocument(generateDocument(options.seed, options.clipCount));
  const plan = planFor(document, options.operationCount);
  const problems: string[] = [];
  let validOperations = 0;
  for (let run = 0; run < options.warmUpRuns; run += 1) validateEditPlan(document, plan);
  const times: number[] = [];
  for (let run = 0; run < options.runs; run += 1) {
    const start = performance.now();
    const report = validateEditPlan(document, plan);
    times.push(performance.now() - start);
    validOperations = report.operationResults.filter((result) => result.valid).length;
    if (report.operationResults.length !== plan.operations.length) problems.push('a validation did not report every operation');
  }
  return {
    clipCount: document.clips.length,
    operationCount: plan.operations.length,
    validOperations,
    medianMs: median(times),
    minMs: Math.min(...times),
    maxMs: Math.max(...times),
    problems: [...new Set(problems)],
  };
}
