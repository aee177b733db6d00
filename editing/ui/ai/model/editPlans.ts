// AI edit plans: validation of a whole plan on one draft (every operation reported, later ones still
// run after a failure), application on a fresh draft, the plan's summary and each operation's
// description for the user.
import type { ProjectDocument } from '../../../../project/ui/model/document.ts';
import { isRecord, type JsonRecord } from '../../../../project/ui/model/records.ts';
import { PLAN_OPERATION_LABELS, PLAN_OPERATIONS, PlanFailure, type OperationContext, type PlanDraft } from './planOperations.ts';

export interface EditPlan {
  readonly id: string;
  readonly provider: string;
  readonly operations: readonly unknown[];
  readonly createdAt: string;
  readonly model?: string;
  readonly prompt?: string;
  readonly summary?: string;
  readonly [key: string]: unknown;
}

export interface OperationVerdict {
  readonly index: number;
  readonly op: string;
  readonly valid: boolean;
  readonly message: string;
}

export interface PlanValidation {
  readonly valid: boolean;
  readonly summary: string;
  readonly operationResults: readonly OperationVerdict[];
}

export const PLAN_FAILED_VALIDATION = 'AI plan failed validation';

function draftOf(document: ProjectDocument): PlanDraft {
  return { assets: document.assets, clips: document.clips, markers: document.markers ?? [], renderJobs: document.renderJobs ?? [], tracks: document.tracks };
}

function runAll(
  document: ProjectDocument,
  plan: EditPlan,
  context: (index: number) => OperationContext,
): { readonly draft: PlanDraft; readonly results: OperationVerdict[] } {
  let draft = draftOf(document);
  const results: OperationVerdict[] = [];
  plan.operations.forEach((raw, index) => {
    const operation: JsonRecord = isRecord(raw) ? raw : {};
    const op = typeof operation.op === 'string' ? operation.op : '';
    const run = PLAN_OPERATIONS[op];
    if (!run) {
      results.push({ index, op: 'unknown', valid: false, message: `unsupported operation: ${op}` });
      return;
    }
    try {
      const result = run(draft, operation, context(index));
      draft = result.draft;
      results.push({ index, op, valid: true, message: result.message });
    } catch (error) {
      const message = error instanceof PlanFailure || error instanceof Error ? error.message : '';
      results.push({ index, op, valid: false, message: message || 'operation validation failed' });
    }
  });
  return { draft, results };
}

/** Runs every operation on one draft; a failing one keeps the draft and the rest still run. */
export function validateEditPlan(document: ProjectDocument, plan: EditPlan, queueExportJobs = true): PlanValidation {
  const fps = document.fps > 0 ? document.fps : 30;
  const { results } = runAll(document, plan, (index) => ({
    fps,
    projectId: document.id,
    newId: (prefix) => `${prefix}_validation_${index}`,
    createdAt: plan.createdAt,
    queueExportJobs,
  }));
  const valid = results.every((result) => result.valid);
  return { valid, summary: summarizeEditPlan(plan), operationResults: results };
}

function randomBase36(random: () => number): string {
  return Math.floor(random() * 36 ** 6)
    .toString(36)
    .padStart(6, '0');
}

/** The document with the plan applied and recorded in `aiActions`; an invalid plan changes nothing. */
export function applyEditPlan(
  document: ProjectDocument,
  plan: EditPlan,
  options: { readonly queueExportJobs?: boolean; readonly now?: number; readonly random?: () => number } = {},
): ProjectDocument {
  const queueExportJobs = options.queueExportJobs ?? true;
  if (!validateEditPlan(document, plan, queueExportJobs).valid) throw new Error(PLAN_FAILED_VALIDATION);
  const now = options.now ?? Date.now();
  const random = options.random ?? Math.random;
  const createdAt = new Date(now).toISOString();
  const fps = document.fps > 0 ? document.fps : 30;
  const { draft } = runAll(document, plan, () => ({
    fps,
    projectId: document.id,
    newId: (prefix) => `${prefix}_${now}_${randomBase36(random)}`,
    createdAt,
    queueExportJobs,
  }));
  const action = { id: plan.id, provider: plan.provider, status: 'applied', summary: summarizeEditPlan(plan), operations: plan.operations, createdAt: plan.createdAt };
  return {
    ...document,
    assets: draft.assets,
    clips: draft.clips,
    markers: draft.markers as ProjectDocument['markers'],
    renderJobs: draft.renderJobs,
    tracks: draft.tracks,
    aiActions: [...(Array.isArray(document.aiActions) ? document.aiActions : []), action],
    updatedAt: createdAt,
  };
}

/** "{label} {count}" per kind in first-appearance order, joined by " / ". */
export function summarizeEditPlan(plan: { readonly operations: readonly unknown[] }): string {
  if (plan.operations.length === 0) return '沒有產生任何剪輯操作。';
  const counts = new Map<string, number>();
  for (const raw of plan.operations) {
    const op = isRecord(raw) && typeof raw.op === 'string' ? raw.op : 'unknown';
    counts.set(op, (counts.get(op) ?? 0) + 1);
  }
  return [...counts.entries()].map(([op, count]) => `${PLAN_OPERATION_LABELS[op] ?? op} ${count}`).join(' / ');
}
