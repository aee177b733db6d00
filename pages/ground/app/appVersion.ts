// The program's version as the pages show it; the build's package version, the same number the native
// build carries.
import { version } from '../../../package.json';

export const APP_VERSION: string = version;
export const APP_NAME = '柯維迅裁';
