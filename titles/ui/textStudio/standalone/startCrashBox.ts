// Imported first by the studio page's entry, so the crash box listens before the page's own code
// runs. The page reaches it through `__textStudioShowError`.
import { installTextStudioCrashBox } from './crashBox.ts';

installTextStudioCrashBox();
