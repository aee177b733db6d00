// The widths of the studio's structure (left) and options (right) columns, kept in browser storage
// for every opening; what cannot be read gives the default widths.
import { readStoredJson, writeStoredJson } from '../../../../../pages/ground/storage/storage.ts';

export const STUDIO_COLUMNS_KEY = 'korvel.studio-columns.v1';

export interface StudioColumns {
  readonly left: number;
  readonly right: number;
}

export type StudioColumnSide = keyof StudioColumns;

export const COLUMN_LIMITS: Readonly<Record<StudioColumnSide, { readonly min: number; readonly max: number; readonly initial: number }>> = {
  left: { min: 180, max: 420, initial: 250 },
  right: { min: 260, max: 560, initial: 360 },
};

/** Pixels one arrow key moves a column edge. */
export const COLUMN_KEY_STEP = 10;

export function clampColumn(side: StudioColumnSide, width: number): number {
  const { min, max } = COLUMN_LIMITS[side];
  return Math.round(Math.min(max, Math.max(min, width)));
}

function storedWidth(stored: unknown, side: StudioColumnSide): number {
  const value = typeof stored === 'object' && stored !== null ? (stored as Record<string, unknown>)[side] : undefined;
  return typeof value === 'number' && Number.isFinite(value) ? clampColumn(side, value) : COLUMN_LIMITS[side].initial;
}

/** The widths as stored, each clamped to its range; a missing, unreadable or non-numeric width is its default. */
export function readStudioColumns(stored: unknown = readStoredJson(STUDIO_COLUMNS_KEY)): StudioColumns {
  return { left: storedWidth(stored, 'left'), right: storedWidth(stored, 'right') };
}

export function writeStudioColumns(columns: StudioColumns): void {
  writeStoredJson(STUDIO_COLUMNS_KEY, { left: columns.left, right: columns.right });
}

/**
 * The width after an arrow key on a column's separator: the key towards the centre widens the
 * column (right for the left column, left for the right one).
 */
export function columnWidthAfterKey(side: StudioColumnSide, width: number, key: string): number | undefined {
  if (key !== 'ArrowLeft' && key !== 'ArrowRight') return undefined;
  const towardsCentre = side === 'left' ? key === 'ArrowRight' : key === 'ArrowLeft';
  return clampColumn(side, width + (towardsCentre ? COLUMN_KEY_STEP : -COLUMN_KEY_STEP));
}

/** The width while a separator is dragged, from the width and pointer x at the drag's start. */
export function columnWidthAfterDrag(side: StudioColumnSide, startWidth: number, startX: number, x: number): number {
  return clampColumn(side, startWidth + (side === 'left' ? x - startX : startX - x));
}

/** The grid's column template: each open column's stored width within its viewport share. */
export function studioGridColumns(columns: StudioColumns, leftOpen: boolean, rightOpen: boolean): string {
  const left = leftOpen ? `clamp(${COLUMN_LIMITS.left.min}px, ${columns.left}px, 24vw)` : '0px';
  const right = rightOpen ? `clamp(${COLUMN_LIMITS.right.min}px, ${columns.right}px, 34vw)` : '0px';
  return `${left} minmax(0, 1fr) ${right}`;
}
