// Imported first by the studio page's entry, so the crash box listens before any other module runs.
import { installTextStudioCrashBox } from './crashBox.ts';

export const showStudioError = installTextStudioCrashBox();
