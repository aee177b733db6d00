// The tool panels the AI workbench's quick actions open, one render function per tool; each panel is
// its own component in its own folder and is listed here.
import type { QuickToolPanels } from './quickTools.ts';

export const workbenchToolPanels: QuickToolPanels = {};
