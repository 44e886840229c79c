-- Tables of the learner database. The learner tables (Users, Students,
-- StudentLevels, StudentLevelAttempts) ship empty; the game creates any table
-- that is missing with these same statements.
create table if not exists Domains (   entityId integer primary key autoincrement not null,   code text,   name text);
create table if not exists Skills (   entityId integer primary key autoincrement not null,   code text,   lastNAnswerToConsider integer,   minAccuracy integer,   minCorrectAnswers integer,   name text,   percentageCorrectAnswerPerPlay integer,   sequence integer,   topicId integer);
create table if not exists Grade_Skills (   entityId integer primary key autoincrement not null,   gradeId integer,   skillId integer,   curriculumId integer);
create table if not exists Grades (   entityId integer primary key autoincrement not null,   code  text,   name  text);
create table if not exists Topics (   entityId integer primary key autoincrement not null,   code text,   name text,   category text,   subCategory text,   sequence integer,   domainId integer);
create table if not exists Users (   entityId integer primary key autoincrement not null,   email     text,   firstName text,   lastName  text,   password  text,   isWithOffers integer,   isVerified integer,   remoteId  text);
create table if not exists Levels (   entityId integer primary key not null,   name text,   code text,   type text,   jsonFile text,   sequence integer);
create table if not exists Students (   entityId integer primary key autoincrement not null,   firstname text,   lastname text,   login text collate nocase,   gender text,   primaryCoachId integer,   gradeId integer,   remoteId text);
create table if not exists StudentLevels (   entityId integer primary key autoincrement not null,   studentId integer,   levelId integer,   status text,   isCurrent integer,   completionDate integer,   minTimeTaken integer,   maxScore integer,   minStepsToSolveLevel integer,   maxNumberOfStars integer,   remoteId text);
create table if not exists StudentLevelAttempts (   entityId integer primary key autoincrement not null,   studentLevelId integer,   status text,   completionDate integer,   timeTaken integer,   score integer,   stepsToSolveLevel integer,   numberOfStars integer,   remoteId text);

-- Only in the seed: the curricula that Grade_Skills links refer to.
create table if not exists Curriculums (   entityId integer primary key autoincrement not null,   code text);
