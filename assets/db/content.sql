-- Curriculum content and the level catalogue of the seed database.
begin;

-- The curricula a learner's skills are read in: CORE, or CBSE in India.
insert into Curriculums (entityId, code) values (1, 'CORE'), (2, 'CBSE');

-- School years; the grade view's first button is KG, whose id is 6.
insert into Grades (entityId, code, name) values
  (1, '1', 'Grade 1'),
  (2, '2', 'Grade 2'),
  (3, '3', 'Grade 3'),
  (4, '4', 'Grade 4'),
  (5, '5', 'Grade 5'),
  (6, 'KG', 'KG');

insert into Domains (entityId, code, name) values
  (1, 'NUM', 'Numbers'),
  (2, 'OPS', 'Operations'),
  (3, 'MEAS', 'Measurement'),
  (4, 'PV', 'Place Value'),
  (5, 'ALG', 'Algebraic Thinking');

insert into Topics (entityId, code, name, category, subCategory, sequence, domainId) values
  (1, 'COUNT', 'Counting and Cardinality', 'Numbers', 'Counting', 1, 1),
  (2, 'ADD10', 'Addition within 10', 'Operations', 'Addition', 2, 2),
  (3, 'ADD20', 'Addition within 20', 'Operations', 'Addition', 3, 2),
  (4, 'SUB20', 'Subtraction within 20', 'Operations', 'Subtraction', 4, 2),
  (5, 'WEIGH', 'Comparing Weights', 'Measurement', 'Weight', 5, 3),
  (6, 'TENS', 'Tens and Ones', 'Place Value', 'Tens', 6, 4),
  (7, 'ADD100', 'Addition and Subtraction within 100', 'Operations', 'Two-digit', 7, 2),
  (8, 'ADD1000', 'Addition and Subtraction within 1000', 'Operations', 'Three-digit', 8, 2),
  (9, 'EQUAL', 'The Meaning of Equal', 'Algebraic Thinking', 'Equality', 9, 5),
  (10, 'UNKNOWN', 'Finding the Unknown Number', 'Algebraic Thinking', 'Unknowns', 10, 5),
  (11, 'MULT', 'Equal Groups', 'Operations', 'Multiplication', 11, 2),
  (12, 'PART', 'Splitting Numbers', 'Numbers', 'Decomposition', 12, 1);

-- Skills, with how a learner shows mastery: the last N answers looked at,
-- the accuracy and number of right answers needed, and the share of right
-- answers a play should reach.
insert into Skills (entityId, code, lastNAnswerToConsider, minAccuracy, minCorrectAnswers, name,
                    percentageCorrectAnswerPerPlay, sequence, topicId) values
  (1, 'COUNT_TO_10', 10, 80, 8, 'Count to 10', 70, 1, 1),
  (2, 'MAKE_10', 10, 80, 8, 'Make 10', 70, 2, 2),
  (3, 'FRIENDLY_NUMBERS', 10, 80, 8, 'Friendly numbers', 70, 3, 3),
  (4, 'TAKE_AWAY', 10, 75, 7, 'Take away', 70, 4, 4),
  (5, 'BALANCE', 10, 75, 7, 'Balance two sides', 70, 5, 5),
  (6, 'COUNT_TO_20', 10, 80, 8, 'Count to 20', 70, 6, 1),
  (7, 'SPLIT_10', 10, 80, 8, 'Split a number up to 10', 70, 7, 12),
  (8, 'ADD_TO_20', 10, 80, 8, 'Add within 20', 70, 8, 3),
  (9, 'SUB_FROM_20', 10, 75, 7, 'Subtract within 20', 70, 9, 4),
  (10, 'TENS_AND_ONES', 10, 80, 8, 'Tens and ones', 70, 10, 6),
  (11, 'ADD_TENS', 10, 80, 8, 'Add whole tens', 70, 11, 7),
  (12, 'ADD_WITHIN_100', 12, 75, 9, 'Add within 100', 65, 12, 7),
  (13, 'SUB_WITHIN_100', 12, 75, 9, 'Subtract within 100', 65, 13, 7),
  (14, 'EQUAL_SIDES', 10, 80, 8, 'Both sides equal', 70, 14, 9),
  (15, 'MISSING_ADDEND', 12, 75, 9, 'The missing number', 65, 15, 10),
  (16, 'HEAVIER_LIGHTER', 10, 80, 8, 'Heavier and lighter', 70, 16, 5),
  (17, 'ADD_WITHIN_1000', 12, 70, 9, 'Add within 1000', 60, 17, 8),
  (18, 'SUB_WITHIN_1000', 12, 70, 9, 'Subtract within 1000', 60, 18, 8),
  (19, 'EQUAL_GROUPS', 12, 70, 9, 'Equal groups', 60, 19, 11),
  (20, 'BALANCE_UNKNOWN', 12, 70, 9, 'Balance with an unknown', 60, 20, 10),
  -- the level catalogue's own skills
  (21, 'BONDS_TO_10', 10, 80, 8, 'Number bonds to 10', 70, 21, 12),
  (22, 'BONDS_TO_20', 10, 80, 8, 'Number bonds to 20', 70, 22, 12),
  (23, 'ADD_SUB_BLOCKS', 10, 80, 8, 'Add and take away with blocks', 70, 23, 2),
  (24, 'BALANCE_WEIGHTS', 10, 75, 7, 'Balance the weights', 70, 24, 5),
  (25, 'PUT_OUT_FIRES', 10, 75, 7, 'Put out fires with water', 70, 25, 11);

-- Which skills each grade works on, per curriculum.
insert into Grade_Skills (gradeId, skillId, curriculumId) values
  -- CORE
  (6, 1, 1), (6, 2, 1), (6, 6, 1), (6, 7, 1), (6, 16, 1),
  (1, 2, 1), (1, 3, 1), (1, 5, 1), (1, 8, 1), (1, 9, 1), (1, 10, 1), (1, 14, 1),
  (2, 3, 1), (2, 4, 1), (2, 5, 1), (2, 11, 1), (2, 12, 1), (2, 13, 1), (2, 15, 1),
  (3, 12, 1), (3, 13, 1), (3, 15, 1), (3, 17, 1), (3, 18, 1), (3, 19, 1),
  (4, 17, 1), (4, 18, 1), (4, 19, 1), (4, 20, 1),
  (5, 17, 1), (5, 18, 1), (5, 19, 1), (5, 20, 1),
  -- CBSE
  (6, 1, 2), (6, 6, 2), (6, 16, 2),
  (1, 1, 2), (1, 2, 2), (1, 7, 2), (1, 8, 2), (1, 5, 2),
  (2, 3, 2), (2, 9, 2), (2, 10, 2), (2, 14, 2),
  (3, 4, 2), (3, 5, 2), (3, 11, 2), (3, 12, 2), (3, 13, 2), (3, 15, 2),
  (4, 17, 2), (4, 18, 2), (4, 19, 2), (4, 20, 2),
  (5, 17, 2), (5, 18, 2), (5, 19, 2), (5, 20, 2),
  -- the level catalogue's own skills, in both curricula
  (6, 21, 1), (6, 23, 1), (6, 25, 1), (1, 25, 1), (2, 22, 1), (2, 24, 1), (2, 25, 1),
  (3, 22, 1), (3, 24, 1), (3, 25, 1), (4, 22, 1), (4, 25, 1), (5, 22, 1), (5, 25, 1),
  (6, 21, 2), (6, 23, 2), (6, 25, 2), (1, 25, 2), (2, 22, 2), (2, 24, 2), (2, 25, 2),
  (3, 22, 2), (3, 24, 2), (3, 25, 2), (4, 22, 2), (4, 25, 2), (5, 22, 2), (5, 25, 2);

-- The level catalogue in play order, grade by grade from KG: the rows that
-- "make_levels sql levels/catalogue.txt" (tools/) prints from the catalogue,
-- whose maps the build writes into Game-Assets/image/zorvanta/levels/.
insert into Levels (entityId, name, code, type, jsonFile, sequence) values
  (1, 'Level 1', 'KG-BND-01', 'BRIDGE', 'kg-bnd-01.tmx', 1),
  (2, 'Level 2', 'KG-BND-02', 'BRIDGE', 'kg-bnd-02.tmx', 2),
  (3, 'Level 3', 'KG-ADD-01', 'BRIDGE', 'kg-add-01.tmx', 3),
  (4, 'Level 4', 'KG-BAL-01', 'BALANCING', 'kg-bal-01.tmx', 4),
  (5, 'Level 5', 'KG-ADD-02', 'BRIDGE', 'kg-add-02.tmx', 5),
  (6, 'Level 6', 'KG-ADD-03', 'BRIDGE', 'kg-add-03.tmx', 6),
  (7, 'Level 7', 'KG-FIR-01', 'FIRE_WATER', 'kg-fir-01.tmx', 7),
  (8, 'Level 8', 'KG-BAL-02', 'BALANCING', 'kg-bal-02.tmx', 8),
  (9, 'Level 9', 'KG-ADD-04', 'BRIDGE', 'kg-add-04.tmx', 9),
  (10, 'Level 10', 'KG-FIR-02', 'FIRE_WATER', 'kg-fir-02.tmx', 10),
  (11, 'Level 11', 'KG-ADD-05', 'BRIDGE', 'kg-add-05.tmx', 11),
  (12, 'Level 12', 'KG-BAL-03', 'BALANCING', 'kg-bal-03.tmx', 12),
  (13, 'Level 13', 'KG-FIR-03', 'FIRE_WATER', 'kg-fir-03.tmx', 13),
  (14, 'Level 14', '1-BND-01', 'BRIDGE', '1-bnd-01.tmx', 14),
  (15, 'Level 15', '1-ADD-01', 'BRIDGE', '1-add-01.tmx', 15),
  (16, 'Level 16', '1-BND-02', 'BRIDGE', '1-bnd-02.tmx', 16),
  (17, 'Level 17', '1-BAL-01', 'BALANCING', '1-bal-01.tmx', 17),
  (18, 'Level 18', '1-ADD-02', 'BRIDGE', '1-add-02.tmx', 18),
  (19, 'Level 19', '1-FIR-01', 'FIRE_WATER', '1-fir-01.tmx', 19),
  (20, 'Level 20', '1-BND-03', 'BRIDGE', '1-bnd-03.tmx', 20),
  (21, 'Level 21', '1-ADD-03', 'BRIDGE', '1-add-03.tmx', 21),
  (22, 'Level 22', '1-BAL-02', 'BALANCING', '1-bal-02.tmx', 22),
  (23, 'Level 23', '1-ADD-04', 'BRIDGE', '1-add-04.tmx', 23),
  (24, 'Level 24', '1-FIR-02', 'FIRE_WATER', '1-fir-02.tmx', 24),
  (25, 'Level 25', '1-ADD-05', 'BRIDGE', '1-add-05.tmx', 25),
  (26, 'Level 26', '1-BAL-03', 'BALANCING', '1-bal-03.tmx', 26),
  (27, 'Level 27', '2-FRN-01', 'BRIDGE', '2-frn-01.tmx', 27),
  (28, 'Level 28', '2-BND-01', 'BRIDGE', '2-bnd-01.tmx', 28),
  (29, 'Level 29', '2-BAL-01', 'BALANCING', '2-bal-01.tmx', 29),
  (30, 'Level 30', '2-BND-02', 'BRIDGE', '2-bnd-02.tmx', 30),
  (31, 'Level 31', '2-FIR-01', 'FIRE_WATER', '2-fir-01.tmx', 31),
  (32, 'Level 32', '2-FRN-02', 'BRIDGE', '2-frn-02.tmx', 32),
  (33, 'Level 33', '2-BAL-02', 'BALANCING', '2-bal-02.tmx', 33),
  (34, 'Level 34', '2-BND-03', 'BRIDGE', '2-bnd-03.tmx', 34),
  (35, 'Level 35', '2-BND-04', 'BRIDGE', '2-bnd-04.tmx', 35),
  (36, 'Level 36', '2-FIR-02', 'FIRE_WATER', '2-fir-02.tmx', 36),
  (37, 'Level 37', '2-FRN-03', 'BRIDGE', '2-frn-03.tmx', 37),
  (38, 'Level 38', '2-BAL-03', 'BALANCING', '2-bal-03.tmx', 38),
  (39, 'Level 39', '2-BAL-04', 'BALANCING', '2-bal-04.tmx', 39),
  (40, 'Level 40', '3-ADD-01', 'BRIDGE', '3-add-01.tmx', 40),
  (41, 'Level 41', '3-SUB-01', 'BRIDGE', '3-sub-01.tmx', 41),
  (42, 'Level 42', '3-MIS-01', 'BALANCING', '3-mis-01.tmx', 42),
  (43, 'Level 43', '3-FIR-01', 'FIRE_WATER', '3-fir-01.tmx', 43),
  (44, 'Level 44', '3-BND-01', 'BRIDGE', '3-bnd-01.tmx', 44),
  (45, 'Level 45', '3-ADD-02', 'BRIDGE', '3-add-02.tmx', 45),
  (46, 'Level 46', '3-BAL-01', 'BALANCING', '3-bal-01.tmx', 46),
  (47, 'Level 47', '3-SUB-02', 'BRIDGE', '3-sub-02.tmx', 47),
  (48, 'Level 48', '3-FIR-02', 'FIRE_WATER', '3-fir-02.tmx', 48),
  (49, 'Level 49', '3-MIS-02', 'BALANCING', '3-mis-02.tmx', 49),
  (50, 'Level 50', '3-ADD-03', 'BRIDGE', '3-add-03.tmx', 50),
  (51, 'Level 51', '3-FIR-03', 'FIRE_WATER', '3-fir-03.tmx', 51),
  (52, 'Level 52', '3-SHW-01', 'BALANCING', '3-shw-01.tmx', 52),
  (53, 'Level 53', '3-SUB-03', 'BRIDGE', '3-sub-03.tmx', 53),
  (54, 'Level 54', '4-GRP-01', 'BRIDGE', '4-grp-01.tmx', 54),
  (55, 'Level 55', '4-ADD-01', 'BALANCING', '4-add-01.tmx', 55),
  (56, 'Level 56', '4-FIR-01', 'FIRE_WATER', '4-fir-01.tmx', 56),
  (57, 'Level 57', '4-SUB-01', 'BALANCING', '4-sub-01.tmx', 57),
  (58, 'Level 58', '4-BND-01', 'BRIDGE', '4-bnd-01.tmx', 58),
  (59, 'Level 59', '4-UNK-01', 'BALANCING', '4-unk-01.tmx', 59),
  (60, 'Level 60', '4-GRP-02', 'BRIDGE', '4-grp-02.tmx', 60),
  (61, 'Level 61', '4-FIR-02', 'FIRE_WATER', '4-fir-02.tmx', 61),
  (62, 'Level 62', '4-ADD-02', 'BALANCING', '4-add-02.tmx', 62),
  (63, 'Level 63', '4-SUB-02', 'BRIDGE', '4-sub-02.tmx', 63),
  (64, 'Level 64', '4-SHW-01', 'FIRE_WATER', '4-shw-01.tmx', 64),
  (65, 'Level 65', '4-UNK-02', 'BALANCING', '4-unk-02.tmx', 65),
  (66, 'Level 66', '4-FIR-03', 'FIRE_WATER', '4-fir-03.tmx', 66),
  (67, 'Level 67', '5-GRP-01', 'BRIDGE', '5-grp-01.tmx', 67),
  (68, 'Level 68', '5-ADD-01', 'BALANCING', '5-add-01.tmx', 68),
  (69, 'Level 69', '5-FIR-01', 'FIRE_WATER', '5-fir-01.tmx', 69),
  (70, 'Level 70', '5-SUB-01', 'BALANCING', '5-sub-01.tmx', 70),
  (71, 'Level 71', '5-BND-01', 'BRIDGE', '5-bnd-01.tmx', 71),
  (72, 'Level 72', '5-SHW-01', 'BRIDGE', '5-shw-01.tmx', 72),
  (73, 'Level 73', '5-UNK-01', 'BALANCING', '5-unk-01.tmx', 73),
  (74, 'Level 74', '5-GRP-02', 'BRIDGE', '5-grp-02.tmx', 74),
  (75, 'Level 75', '5-FIR-02', 'FIRE_WATER', '5-fir-02.tmx', 75),
  (76, 'Level 76', '5-ADD-02', 'BALANCING', '5-add-02.tmx', 76),
  (77, 'Level 77', '5-SUB-02', 'BRIDGE', '5-sub-02.tmx', 77),
  (78, 'Level 78', '5-UNK-02', 'BALANCING', '5-unk-02.tmx', 78),
  (79, 'Level 79', '5-FIR-03', 'FIRE_WATER', '5-fir-03.tmx', 79);

commit;
